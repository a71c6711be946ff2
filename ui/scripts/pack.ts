// Packs the built interface into the one file that the desk embeds. Each entry is a line with its
// size and path, then that many bytes of Brotli.
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { promisify } from 'node:util';
import { brotliCompress, constants } from 'node:zlib';

const build = join(import.meta.dirname, '../build');
const [target] = process.argv.slice(2);
if (!target) throw new Error('usage: npm run pack -- FILE');

// The two higher qualities take twenty times as long to save a tenth.
const options = { params: { [constants.BROTLI_PARAM_QUALITY]: 9 } };

async function entry(file: string): Promise<Buffer> {
  const packed = await promisify(brotliCompress)(readFileSync(file), options);
  return Buffer.concat([Buffer.from(`${packed.length} /${relative(build, file)}\n`), packed]);
}

const files = readdirSync(build, { recursive: true, withFileTypes: true })
  .filter((found) => found.isFile())
  .map((file) => join(file.parentPath, file.name))
  .sort();
writeFileSync(target, Buffer.concat(await Promise.all(files.map(entry))));
