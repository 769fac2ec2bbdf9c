'use strict';

// The web server's side of the firmware name table (FIRMWARE_NAMES): a library file whose name the
// table marks "served" is downloaded, every other one is answered 404 however the client encodes it.
// WEBSERVER_DIR names the web application to test.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');

const webDir = process.env.WEBSERVER_DIR;
const table = process.env.FIRMWARE_NAMES;
assert.ok(webDir && table, 'WEBSERVER_DIR and FIRMWARE_NAMES must be set');
const { createApp } = require(path.join(webDir, 'app'));
const { createServer } = require(path.join(webDir, 'server'));

const rows = fs
  .readFileSync(table, 'utf8')
  .split('\n')
  .filter((line) => line && !line.startsWith('#'))
  .map((line) => {
    const [served, what, stem] = line.split('\t');
    return { served: served === 'served', what, name: `${stem}_Stable.web` };
  });

// Percent-decoding of the requested name: decoded once, so an encoded name is the name, while
// every path that decodes into something other than a plain library name stays refused.
const PLUS = 'HVAP_HVC120_E-U+2~x_2G5G_R1_B2_X_V2.1.7_20260101_rel_Stable.web';
const SECRET = 'SECRET-BESIDE-THE-LIBRARY';
const encodeAll = (text) => [...Buffer.from(text)].map((b) => `%${b.toString(16).padStart(2, '0')}`).join('');
const decoding = [
  ['plus as %2B', `/firmwares/self/${PLUS.replace('+', '%2B')}`, 200],
  ['plus as %2b', `/firmwares/self/${PLUS.replace('+', '%2b')}`, 200],
  ['every byte encoded', `/firmwares/self/${encodeAll(PLUS)}`, 200],
  ['query after an encoded name', `/firmwares/self/${PLUS.replace('+', '%2B')}?x=%2f`, 200],
  ['plus encoded twice', `/firmwares/self/${PLUS.replace('+', '%252B')}`, 404],
  ['encoded slash to the parent', '/firmwares/self/..%2fsecret.web', 404],
  ['encoded slash, upper case', '/firmwares/self/..%2Fsecret.web', 404],
  ['encoded dots and slash', '/firmwares/self/%2e%2e%2fsecret.web', 404],
  ['double-encoded parent', '/firmwares/self/%252e%252e%252fsecret.web', 404],
  ['encoded backslash', '/firmwares/self/..%5csecret.web', 404],
  ['encoded absolute path', '/firmwares/self/%2fetc%2fpasswd', 404],
  ['encoded dot dot', '/firmwares/self/%2e%2e', 404],
  ['encoded NUL after the name', `/firmwares/self/${PLUS}%00`, 404],
  ['encoded NUL inside the name', `/firmwares/self/${PLUS.replace('+', '%00')}`, 404],
  ['encoded leading dot', '/firmwares/self/%2egitkeep', 404],
  ['overlong UTF-8 dots and slash', '/firmwares/self/%c0%ae%c0%ae%c0%afsecret.web', 404],
  ['malformed escape', `/firmwares/self/${PLUS.replace('+', '%zz')}`, 404],
  ['truncated escape', `/firmwares/self/${PLUS}%2`, 404],
];

let root;
let dir;
let server;
let port;

function get(target) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method: 'GET', path: target }, (res) => {
      const chunks = [];
      res.on('data', (d) => chunks.push(d));
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString('utf8') }));
    });
    req.on('error', reject);
    req.end();
  });
}

before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'firmwarenames-'));
  dir = path.join(root, 'build_firmwares');
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(root, 'secret.web'), SECRET);
  for (const row of rows) {
    fs.writeFileSync(path.join(dir, row.name), `image of ${row.what}`);
  }
  server = createServer(createApp(dir));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  port = server.address().port;
});

after(async () => {
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
  fs.rmSync(root, { recursive: true, force: true });
});

test('the table holds names of both kinds', () => {
  assert.ok(rows.some((r) => r.served) && rows.some((r) => !r.served));
});

for (const row of rows) {
  test(`${row.what}: ${row.served ? 'downloaded' : '404'}`, async () => {
    // An AP asks for the path the tool tells it, the name as it is, or encoded by a client that
    // escapes more than it must; a name that cannot travel in a request line has to be encoded.
    const raw = `/firmwares/self/${row.name}`;
    const targets = [`/firmwares/self/${encodeURIComponent(row.name)}`];
    if (/^[\x21-\x7e]+$/.test(raw)) {
      targets.unshift(raw);
    }
    for (const target of targets) {
      const reply = await get(target);
      assert.equal(reply.status, row.served ? 200 : 404, target);
      if (row.served) {
        assert.equal(reply.body, `image of ${row.what}`, target);
      }
    }
  });
}

test('the plus row is in the table', () => {
  assert.ok(rows.some((r) => r.served && r.name === PLUS));
});

for (const [what, target, status] of decoding) {
  test(`decoding: ${what}: ${status}`, async () => {
    const reply = await get(target);
    assert.equal(reply.status, status, target);
    if (status === 200) {
      assert.equal(reply.body, 'image of dash plus tilde');
    } else {
      assert.ok(!reply.body.includes(SECRET));
    }
    // The server survives every request.
    assert.equal((await get(`/firmwares/self/${PLUS}`)).status, 200);
  });
}
