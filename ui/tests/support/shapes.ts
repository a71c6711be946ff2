// The desk's commands and events with their shapes, read from the types the build writes, so that a
// test can hold what an answer from outside the back end looks like against the desk's own records.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import ts from 'typescript';

const GENERATED = resolve(import.meta.dirname, '../../src/lib/api/generated.ts');

/** One key of a record, as the type gives it. */
interface Key {
  name: string;
  optional: boolean;
}

export class Shapes {
  private readonly named = new Map<string, ts.TypeNode | ts.InterfaceDeclaration>();

  constructor(source = readFileSync(GENERATED, 'utf8')) {
    const file = ts.createSourceFile(GENERATED, source, ts.ScriptTarget.Latest, true);
    for (const statement of file.statements) {
      if (ts.isInterfaceDeclaration(statement)) this.named.set(statement.name.text, statement);
      if (ts.isTypeAliasDeclaration(statement)) this.named.set(statement.name.text, statement.type);
    }
  }

  /** Every command of the desk, by its name on the wire. */
  commands(): string[] {
    return this.keysOf(this.declared('Commands')).map((key) => key.name);
  }

  /** Every event of the desk, by its name on the wire. */
  events(): string[] {
    return this.keysOf(this.declared('Events')).map((key) => key.name);
  }

  /** The argument keys of a command. */
  argumentKeys(command: string): Key[] {
    return this.keysOf(this.part(command, 'args'));
  }

  /** What is wrong with a command's arguments, one line for each fault; none when they fit. */
  argumentFaults(command: string, args: unknown): string[] {
    return this.faults(args, this.part(command, 'args'), `${command} arguments`);
  }

  replyFaults(command: string, reply: unknown): string[] {
    return this.faults(reply, this.part(command, 'reply'), `${command} reply`);
  }

  payloadFaults(event: string, payload: unknown): string[] {
    return this.faults(payload, this.member(this.declared('Events'), event), `${event} payload`);
  }

  private declared(name: string): ts.TypeNode | ts.InterfaceDeclaration {
    const found = this.named.get(name);
    if (!found) throw new Error(`The desk's types declare no ${name}.`);
    return found;
  }

  private part(command: string, part: 'args' | 'reply'): ts.TypeNode {
    return this.member(this.member(this.declared('Commands'), command), part);
  }

  private member(record: ts.Node, name: string): ts.TypeNode {
    const found = membersOf(record).find((member) => keyOf(member).name === name);
    if (!found?.type) throw new Error(`${name} is not part of ${record.getText().slice(0, 60)}…`);
    return found.type;
  }

  private keysOf(record: ts.Node): Key[] {
    return membersOf(record).map(keyOf);
  }

  private faults(value: unknown, type: ts.Node, where: string): string[] {
    const unlike = () => [
      `${where}: ${JSON.stringify(value)?.slice(0, 80)} is not ${type.getText()}`,
    ];
    if (ts.isParenthesizedTypeNode(type)) return this.faults(value, type.type, where);
    if (ts.isUnionTypeNode(type)) {
      // The closest member speaks for the union: a record one field off, rather than "not A | B".
      const each = type.types.map((member) => this.faults(value, member, where));
      return each.reduce((fewest, faults) => (faults.length < fewest.length ? faults : fewest));
    }
    if (ts.isLiteralTypeNode(type)) return value === literalOf(type) ? [] : unlike();
    if (ts.isArrayTypeNode(type)) {
      if (!Array.isArray(value)) return unlike();
      return value.flatMap((item, index) =>
        this.faults(item, type.elementType, `${where}[${index}]`),
      );
    }
    if (ts.isTupleTypeNode(type)) {
      if (!Array.isArray(value) || value.length !== type.elements.length) return unlike();
      return type.elements.flatMap((item, index) =>
        this.faults(value[index], item, `${where}[${index}]`),
      );
    }
    if (ts.isTypeLiteralNode(type) || ts.isInterfaceDeclaration(type)) {
      return isRecord(value) ? this.recordFaults(value, type, where) : unlike();
    }
    if (ts.isTypeReferenceNode(type)) {
      const name = type.typeName.getText();
      if (name !== 'Record') return this.faults(value, this.declared(name), where);
      const [, item] = type.typeArguments ?? [];
      if (!isRecord(value) || !item) return unlike();
      return Object.entries(value).flatMap(([key, each]) =>
        this.faults(each, item, `${where}.${key}`),
      );
    }
    switch (type.kind) {
      case ts.SyntaxKind.UnknownKeyword:
        return [];
      case ts.SyntaxKind.StringKeyword:
        return typeof value === 'string' ? [] : unlike();
      case ts.SyntaxKind.NumberKeyword:
        return Number.isFinite(value) ? [] : unlike();
      case ts.SyntaxKind.BooleanKeyword:
        return typeof value === 'boolean' ? [] : unlike();
    }
    throw new Error(`The desk's types use ${type.getText()}, which this reader does not know.`);
  }

  /** A key the record does not name is a fault too: the desk sends none. */
  private recordFaults(value: Record<string, unknown>, type: ts.Node, where: string): string[] {
    const keys = this.keysOf(type);
    const missing = keys
      .filter((key) => !key.optional && value[key.name] === undefined)
      .map((key) => `${where}.${key.name}: missing`);
    const unknown = Object.keys(value)
      .filter((name) => !keys.some((key) => key.name === name))
      .map((name) => `${where}.${name}: not a key of the record`);
    const wrong = keys
      .filter((key) => value[key.name] !== undefined)
      .flatMap((key) =>
        this.faults(value[key.name], this.member(type, key.name), `${where}.${key.name}`),
      );
    return [...missing, ...unknown, ...wrong];
  }
}

function membersOf(record: ts.Node): ts.PropertySignature[] {
  if (!ts.isTypeLiteralNode(record) && !ts.isInterfaceDeclaration(record)) {
    throw new Error(`${record.getText().slice(0, 60)} is not a record.`);
  }
  return record.members.filter(ts.isPropertySignature);
}

function keyOf(member: ts.PropertySignature): Key {
  const name = member.name;
  if (!ts.isIdentifier(name) && !ts.isStringLiteral(name)) {
    throw new Error(`The key ${name.getText()} is neither a name nor a text.`);
  }
  return { name: name.text, optional: member.questionToken !== undefined };
}

function literalOf(type: ts.LiteralTypeNode): unknown {
  const literal = type.literal;
  if (literal.kind === ts.SyntaxKind.NullKeyword) return null;
  if (literal.kind === ts.SyntaxKind.TrueKeyword) return true;
  if (literal.kind === ts.SyntaxKind.FalseKeyword) return false;
  if (ts.isStringLiteral(literal)) return literal.text;
  if (ts.isNumericLiteral(literal)) return Number(literal.text);
  throw new Error(
    `The literal ${type.getText()} is neither null, a truth value, a text nor a number.`,
  );
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
