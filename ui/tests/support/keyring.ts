import { expect } from '@playwright/test';
import { spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Sandbox } from './sandbox';

const busRules = (folder: string) => `<busconfig>
  <type>session</type>
  <listen>unix:dir=${folder}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
  </policy>
</busconfig>`;

/** Gives the sandbox a session bus with a real, empty keyring, and returns what ends both. */
export async function startKeyring(sandbox: Sandbox): Promise<() => void> {
  const rules = join(sandbox.home, 'bus.conf');
  writeFileSync(rules, busRules(sandbox.env.XDG_RUNTIME_DIR ?? sandbox.home));
  const options = () => ({ env: { ...sandbox.env, PATH: process.env.PATH } });

  const bus = spawn(
    'dbus-daemon',
    ['--nofork', '--print-address', '--config-file', rules],
    options(),
  );
  const [address] = await once(bus.stdout, 'data');
  sandbox.env.DBUS_SESSION_BUS_ADDRESS = String(address).trim();

  const keyring = spawn(
    'gnome-keyring-daemon',
    ['--foreground', '--unlock', '--components=secrets'],
    options(),
  );
  keyring.stdin.end('password');
  const ping = [
    '--print-reply',
    '--dest=org.freedesktop.secrets',
    '/',
    'org.freedesktop.DBus.Peer.Ping',
  ];
  await expect
    .poll(() => spawnSync('dbus-send', ping, options()).status, { timeout: 30_000 })
    .toBe(0);

  return () => {
    keyring.kill();
    bus.kill();
  };
}
