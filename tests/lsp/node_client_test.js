// The protocol's reference client library against karvex-lint --lsp: every
// method the server declares, the order of the protocol (nothing before
// initialize, nothing after shutdown), incremental and full changes, a burst
// of changes, and broken input sent by hand.
//
//   node node_client_test.js NODE_MODULES FIXTURE -- COMMAND... (the server, e.g. karvex-lint --lsp)
'use strict';
const path = require('path');
const { spawn } = require('child_process');
const [modules, fixturePath] = process.argv.slice(2, 4);
const command = process.argv.slice(process.argv.indexOf('--') + 1);
const p = require(path.join(modules, 'vscode-languageserver-protocol', 'node'));
const fs = require('fs');

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
}
const fixture = fs.readFileSync(fixturePath, 'utf8');
const uri = 'file:///work/KARVEXQN.DAT';

function start() {
  const child = spawn(command[0], command.slice(1), { stdio: ['pipe', 'pipe', 'pipe'] });
  child.stderr.on('data', () => {});
  const connection = p.createProtocolConnection(new p.StreamMessageReader(child.stdout),
    new p.StreamMessageWriter(child.stdin));
  const published = [];
  const waiters = [];
  connection.onNotification(p.PublishDiagnosticsNotification.type, (params) => {
    published.push(params);
    for (const w of waiters.splice(0)) w();
  });
  connection.listen();
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  // The next publication that `test` accepts.
  async function diagnostics(test, what) {
    const deadline = Date.now() + 20000;
    for (;;) {
      const found = published.find(test);
      if (found) return found;
      if (Date.now() > deadline) {
        check(false, 'no diagnostics ' + what);
        return { diagnostics: [] };
      }
      await new Promise((resolve) => { waiters.push(resolve); setTimeout(resolve, 200); });
    }
  }
  return { child, connection, published, diagnostics, exited };
}

async function errorOf(promise) {
  try {
    await promise;
    return null;
  } catch (e) {
    return e.code;
  }
}

const at = (line, character) => ({ line, character });
const docId = { uri };

async function main() {
  const s = start();
  const c = s.connection;

  // Nothing before initialize.
  check(await errorOf(c.sendRequest(p.HoverRequest.type, { textDocument: docId, position: at(0, 0) })) ===
    p.ErrorCodes.ServerNotInitialized, 'a request before initialize is refused with ServerNotInitialized');

  const init = await c.sendRequest(p.InitializeRequest.type, {
    processId: process.pid, rootUri: null, capabilities: { general: { positionEncodings: ['utf-16'] } },
  });
  const caps = init.capabilities;
  check(caps.positionEncoding === 'utf-16', 'the position encoding agreed');
  check(caps.textDocumentSync.change === p.TextDocumentSyncKind.Incremental && caps.textDocumentSync.openClose,
    'open, close and incremental changes declared');
  check(caps.hoverProvider && caps.documentSymbolProvider && caps.definitionProvider && caps.completionProvider &&
    caps.codeActionProvider && caps.semanticTokensProvider.full, 'every method declared');
  check(!caps.renameProvider && !caps.referencesProvider && !caps.semanticTokensProvider.range,
    'nothing declared that is not served');
  const legend = caps.semanticTokensProvider.legend;
  check(await errorOf(c.sendRequest(p.InitializeRequest.type, { processId: null, rootUri: null, capabilities: {} })) ===
    p.ErrorCodes.InvalidRequest, 'a second initialize is refused');
  c.sendNotification(p.InitializedNotification.type, {});

  // A source with a duplicate header, a text past column 80, a comment card
  // and a name with letters outside ASCII before a finding (UTF-16 columns).
  const text = fixture +
    '* a comment card\n' +
    'D1000D PUMP HEAD AGAIN           I-P\n' +
    'D1000E PRES*2.31/SPGR' + ' '.repeat(60) + 'XYZ\n' +
    'D1005D CAF\u00c9 \ud83d\ude00 FLOW          I-P\n' +
    'D1005E FLOWRATE-2\n';
  const lines = text.split('\n');
  c.sendNotification(p.DidOpenTextDocumentNotification.type,
    { textDocument: { uri, languageId: 'karvex', version: 1, text } });
  const first = await s.diagnostics((d) => d.uri === uri && d.version === 1, 'for the opened text');
  const byCode = (list, code) => list.diagnostics.filter((d) => d.code === code);
  check(first.diagnostics.length === 8, 'eight diagnostics, got ' + first.diagnostics.map((d) => d.code));
  const dup = byCode(first, 'duplicate')[0];
  check(dup && dup.range.start.line === 11 && dup.relatedInformation &&
    dup.relatedInformation[0].location.range.start.line === 0 && dup.relatedInformation[0].location.uri === uri,
    'the duplicate header points at the earlier one: ' + JSON.stringify(dup));
  const past = byCode(first, 'columns')[0];
  check(past && past.range.start.line === 12 && past.tags && past.tags.includes(p.DiagnosticTag.Unnecessary),
    'text past column 80 is tagged unnecessary');
  const stops = first.diagnostics.find((d) => d.code === 'expression');
  check(stops && stops.severity === p.DiagnosticSeverity.Error && stops.source === 'karvex-lint' &&
    stops.range.start.line === 7 && stops.range.start.character === 19, 'the expression error at its card column');
  check(stops && stops.relatedInformation && stops.relatedInformation.some((r) => /card column 20/.test(r.message)),
    'the lint\'s notes as related information: ' + JSON.stringify(stops && stops.relatedInformation));

  // Incremental change: D1002E POWER/0.95/EFF -> POWER/(0.95/EFF), the same
  // grouping written out, and the binding warning goes.
  c.sendNotification(p.DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 2 },
    contentChanges: [{ range: { start: at(5, 13), end: at(5, 13) }, text: '(' }, { range: { start: at(5, 22), end: at(5, 22) }, text: ')' }],
  });
  const second = await s.diagnostics((d) => d.version === 2, 'after an incremental change');
  check(byCode(second, 'binding').length === 0 && second.diagnostics.length === 7,
    'the binding warning goes with the parentheses: ' + JSON.stringify(byCode(second, 'binding')));
  // A change after the letters outside ASCII: columns counted in UTF-16.
  c.sendNotification(p.DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 3 },
    contentChanges: [{ range: { start: at(13, 15), end: at(13, 15) }, text: 'metric ' }],
  });
  const third = await s.diagnostics((d) => d.version === 3, 'after a change behind a non-ASCII name');
  const lower = byCode(third, 'case').find((d) => d.range.start.line === 13);
  check(lower && lower.range.start.character === 15 && lower.range.end.character === 21,
    'the case warning at UTF-16 columns 15-21: ' + JSON.stringify(lower));

  // A burst of changes: the last version's diagnostics come, and no older
  // ones after newer ones.
  const before = s.published.length;
  for (let v = 4; v <= 40; ++v) {
    c.sendNotification(p.DidChangeTextDocumentNotification.type,
      { textDocument: { uri, version: v }, contentChanges: [{ text: v % 2 ? fixture : text }] });
  }
  const last = await s.diagnostics((d) => d.version === 40, 'for the last of a burst');
  const burst = s.published.slice(before).map((d) => d.version);
  check(burst.every((v, i) => i === 0 || v > burst[i - 1]), 'publications of a burst in order: ' + burst);
  check(last.diagnostics.length === first.diagnostics.length, 'the full text of the last change is linted');

  // The outline.
  const symbols = await c.sendRequest(p.DocumentSymbolRequest.type, { textDocument: docId });
  check(symbols.length === 7 && symbols[0].name === 'D1000 PUMP HEAD FROM PRESSURE' &&
    symbols[0].children.map((k) => k.name).join() === 'header card,expression card',
    'one symbol an equation, its cards as children: ' + JSON.stringify(symbols.map((k) => k.name)));
  check(symbols[5].name === 'D1000 PUMP HEAD AGAIN' && symbols[5].range.start.line === 11 && symbols[5].range.end.line === 12,
    'the equation symbol spans its cards');
  const chosen = symbols[0].selectionRange;
  check(chosen.start.line === 0 && chosen.start.character === 0 && chosen.end.line === 0 && chosen.end.character === 5,
    'an equation is chosen by its columns 1-5: ' + JSON.stringify(chosen));

  // Definition: the expression card's header card.
  const def = await c.sendRequest(p.DefinitionRequest.type, { textDocument: docId, position: at(3, 10) });
  check(def && def.uri === uri && def.range.start.line === 2, 'definition of an expression card is its header card');
  check(await c.sendRequest(p.DefinitionRequest.type, { textDocument: docId, position: at(2, 10) }) === null,
    'a header card has no definition');

  // Hover on a header card and on a name.
  const hh = await c.sendRequest(p.HoverRequest.type, { textDocument: docId, position: at(0, 10) });
  check(hh && /name: `PUMP HEAD FROM PRESSURE`/.test(hh.contents.value) && /MIN: 1 \(flag Y\)/.test(hh.contents.value) &&
    /MAX: 5000 \(flag Y\)/.test(hh.contents.value) && /I-P \(flag I\)/.test(hh.contents.value),
    'the header hover shows each field: ' + (hh && hh.contents.value));
  const hn = await c.sendRequest(p.HoverRequest.type, { textDocument: docId, position: at(3, 22) });
  check(hn && /`DENSE`: a name the compiler does not know/.test(hn.contents.value) && /symbol code 83/.test(hn.contents.value),
    'the hover of an unknown name: ' + (hn && hn.contents.value));
  check(await c.sendRequest(p.HoverRequest.type, { textDocument: docId, position: at(10, 3) }) === null,
    'no hover on a comment card');

  // Completion in the columns where each belongs.
  const ce = await c.sendRequest(p.CompletionRequest.type, { textDocument: docId, position: at(1, 10) });
  const labels = ce.items.map((i) => i.label);
  check(labels.includes('DENS') && labels.includes('SQRT') && labels.includes('LIQ:') && !labels.includes('METRIC'),
    'names, functions and fluid prefixes on an expression card');
  const ch = await c.sendRequest(p.CompletionRequest.type, { textDocument: docId, position: at(0, 40) });
  check(ch.items.map((i) => i.label).join() === 'METRIC,I-P,MIN=,MAX=', 'the keywords on a header card');
  const cc = await c.sendRequest(p.CompletionRequest.type, { textDocument: docId, position: at(1, 3) });
  check(cc.items.length === 0, 'nothing in the sequence field');

  // Semantic tokens, decoded.
  const st = await c.sendRequest(p.SemanticTokensRequest.type, { textDocument: docId });
  const tokens = [];
  for (let i = 0, line = 0, start = 0; i < st.data.length; i += 5) {
    line += st.data[i];
    start = st.data[i] ? st.data[i + 1] : start + st.data[i + 1];
    const mods = legend.tokenModifiers.filter((m, k) => st.data[i + 4] & (1 << k));
    tokens.push({ line, start, text: lines[line].substr(start, st.data[i + 2]), type: legend.tokenTypes[st.data[i + 3]], mods });
  }
  const tok = (line, textOf) => tokens.find((t) => t.line === line && t.text === textOf);
  const want = [
    [10, '* a comment card', 'comment', []], [0, 'D', 'enumMember', []], [0, '1000', 'number', []], [0, 'D', 'type', []],
    [0, 'PUMP HEAD FROM PRESSURE', 'string', []], [0, 'MIN=', 'keyword', []], [0, '5000', 'number', []], [0, 'I-P', 'keyword', []],
    [1, 'PRES', 'variable', ['defaultLibrary']], [1, '*', 'operator', []], [1, '2.31', 'number', []],
    [3, 'DENSE', 'variable', ['unknown']], [14, '-', 'operator', []], [12, '  XYZ', 'comment', ['ignored']],
  ];
  for (const [line, textOf, type, mods] of want) {
    const t = line === 0 && textOf === 'D' && type === 'type' ? tokens.find((k) => k.line === 0 && k.start === 5) : tok(line, textOf);
    check(t && t.type === type && t.mods.join() === mods.join(),
      `the token ${textOf} on line ${line + 1} is ${type} ${mods}: ${JSON.stringify(t)}`);
  }

  // Quick fixes: the grouping (preferred) and a keyword in upper case.
  await c.sendNotification(p.DidChangeTextDocumentNotification.type,
    { textDocument: { uri, version: 41 }, contentChanges: [{ text }] });
  await s.diagnostics((d) => d.version === 41, 'before the quick fixes');
  const actions = await c.sendRequest(p.CodeActionRequest.type,
    { textDocument: docId, range: { start: at(2, 0), end: at(5, 0) }, context: { diagnostics: [] } });
  // The lint's fixes: the compiled grouping made explicit (every code
  // stays: preferred), the conventional reading and a keyword in upper case
  // (the codes or fields change: offered, not preferred).
  const grouping = actions.find((a) => a.isPreferred);
  check(grouping && grouping.kind === 'quickfix' && grouping.edit.changes[uri][0].newText === 'D1002E POWER/(0.95/EFF)' &&
    grouping.edit.changes[uri][0].range.start.line === 5, 'the compiled grouping as a preferred fix: ' + JSON.stringify(actions));
  check(actions.filter((a) => a.isPreferred).length === 1, 'one preferred fix');
  const conventional = actions.find((a) => /conventional/.test(a.title));
  check(conventional && !conventional.isPreferred && conventional.edit.changes[uri][0].newText === 'D1002E (POWER/0.95)/EFF',
    'the conventional reading, not preferred');
  const upper = actions.find((a) => /METRIC/.test(a.title));
  check(upper && !upper.isPreferred && upper.edit.changes[uri][0].newText === 'METRIC' &&
    upper.edit.changes[uri][0].range.start.character === 19, 'the upper-case keyword, not preferred');

  // Errors of the protocol.
  check(await errorOf(c.sendRequest('karvex/noSuchMethod', {})) === p.ErrorCodes.MethodNotFound, 'an unknown method');
  check(await errorOf(c.sendRequest(p.HoverRequest.type, { textDocument: docId })) === p.ErrorCodes.InvalidParams,
    'a hover without a position');
  check(await errorOf(c.sendRequest(p.HoverRequest.type, { textDocument: { uri: 'file:///nothing' }, position: at(0, 0) })) ===
    p.ErrorCodes.InvalidParams, 'a hover on a text not open');
  c.sendNotification('karvex/unknownNotification', {});
  c.sendNotification(p.DidSaveTextDocumentNotification.type, { textDocument: docId });

  // Closing clears the diagnostics.
  c.sendNotification(p.DidCloseTextDocumentNotification.type, { textDocument: docId });
  const cleared = await s.diagnostics((d) => d.uri === uri && d.diagnostics.length === 0 && d.version === undefined,
    'cleared on close');
  check(cleared.diagnostics.length === 0, 'closing clears the diagnostics');

  check(await c.sendRequest(p.ShutdownRequest.type) === null, 'shutdown answers null');
  check(await errorOf(c.sendRequest(p.HoverRequest.type, { textDocument: docId, position: at(0, 0) })) ===
    p.ErrorCodes.InvalidRequest, 'a request after shutdown is refused');
  c.sendNotification(p.ExitNotification.type);
  const end = await s.exited;
  check(end.code === 0, 'exit after shutdown ends with status 0, got ' + JSON.stringify(end));
  c.dispose();
}

// Input no client library sends: broken framing and JSON, binary bytes,
// and a client that goes away without a word.
async function raw(bytes, closeEarly) {
  const child = spawn(command[0], command.slice(1), { stdio: ['pipe', 'pipe', 'pipe'] });
  let out = '';
  child.stdout.on('data', (d) => { out += d.toString('latin1'); });
  child.stderr.on('data', () => {});
  child.stdin.on('error', () => {});
  if (closeEarly) child.stdout.destroy();
  child.stdin.end(bytes);
  const timer = setTimeout(() => child.kill('SIGKILL'), 20000);
  const end = await new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  clearTimeout(timer);
  return { out, ...end };
}

function framed(body) {
  const b = Buffer.isBuffer(body) ? body : Buffer.from(body);
  return Buffer.concat([Buffer.from(`Content-Length: ${b.length}\r\n\r\n`), b]);
}

async function robustness() {
  const init = framed(JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'initialize', params: { capabilities: {} } }));
  const bye = Buffer.concat([framed('{"jsonrpc":"2.0","id":9,"method":"shutdown"}'), framed('{"jsonrpc":"2.0","method":"exit"}')]);
  const cases = [
    ['JSON that does not parse', Buffer.concat([init, framed('{"jsonrpc":'), bye]), (r) => /"code":-32700/.test(r.out) && r.code === 0],
    ['a body of binary bytes', Buffer.concat([init, framed(Buffer.from([0, 255, 254, 10, 13, 0x80])), bye]), (r) => /"code":-32700/.test(r.out) && r.code === 0],
    ['a text of binary bytes', Buffer.concat([init, framed(JSON.stringify({ jsonrpc: '2.0', method: 'textDocument/didOpen',
      params: { textDocument: { uri, languageId: 'karvex', version: 1, text: 'D1000D \u0000\u0001\u00ff\u00fe I-P\n\u0007\u0000E\r\r\n' } } })), bye]),
      (r) => r.code === 0 && /"id":9/.test(r.out)],
    ['a header without Content-Length', Buffer.concat([init, Buffer.from('Content-Type: x\r\n\r\n{}')]), (r) => r.code === 1 && r.signal === null],
    ['a length that is not a number', Buffer.concat([init, Buffer.from('Content-Length: 12abc\r\n\r\n{}')]), (r) => r.code === 1 && r.signal === null],
    ['a header line without end', Buffer.concat([init, Buffer.alloc(100000, 65)]), (r) => r.code === 1 && r.signal === null],
    ['a body cut short', Buffer.concat([init, Buffer.from('Content-Length: 500\r\n\r\n{"jsonrpc"')]), (r) => r.code === 1 && r.signal === null],
    ['an array in place of a request', Buffer.concat([init, framed('[1,2]'), bye]), (r) => /"code":-32600/.test(r.out) && r.code === 0],
    ['a client gone before the answers', Buffer.concat([init, init, init]), (r) => r.signal === null, true],
    ['exit without shutdown', Buffer.concat([init, framed('{"jsonrpc":"2.0","method":"exit"}')]), (r) => r.code === 1],
  ];
  for (const [what, bytes, ok, closeEarly] of cases) {
    const r = await raw(bytes, closeEarly);
    check(ok(r), `${what}: status ${r.code}, signal ${r.signal}, output ${r.out.slice(0, 300)}`);
  }
  // A huge document: a hundred thousand comment cards round one equation,
  // about twice the largest legal source.
  const big = '*'.repeat(79) + '\n' + ('* ' + 'X'.repeat(77) + '\n').repeat(100000) + 'D1000D BIG I-P\nD1000E DENS*dia\n';
  const s = start();
  await s.connection.sendRequest(p.InitializeRequest.type, { processId: null, rootUri: null, capabilities: {} });
  s.connection.sendNotification(p.DidOpenTextDocumentNotification.type,
    { textDocument: { uri, languageId: 'karvex', version: 1, text: big } });
  const d = await s.diagnostics((k) => k.version === 1, 'for a huge document');
  check(d.diagnostics.length === 1 && d.diagnostics[0].range.start.line === 100002,
    'a document of ' + big.length + ' bytes is linted: ' + JSON.stringify(d.diagnostics));
  await s.connection.sendRequest(p.ShutdownRequest.type);
  s.connection.sendNotification(p.ExitNotification.type);
  check((await s.exited).code === 0, 'the server ends after a huge document');
  s.connection.dispose();
}

main().then(robustness).then(() => {
  if (failures.length) {
    console.error('FAIL ' + failures.join('\nFAIL '));
    process.exit(1);
  }
  console.error('node client: every check passed');
  process.exit(0);
}, (e) => {
  console.error('FAIL the script failed: ' + (e && e.stack || e));
  process.exit(1);
});
