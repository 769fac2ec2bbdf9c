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
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'firmwarenames-'));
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
  fs.rmSync(dir, { recursive: true, force: true });
});

test('the table holds names of both kinds', () => {
  assert.ok(rows.some((r) => r.served) && rows.some((r) => !r.served));
});

for (const row of rows) {
  test(`${row.what}: ${row.served ? 'downloaded' : '404'}`, async () => {
    // An AP asks for the path the tool tells it, the name as it is; where that cannot travel in a
    // request line, a client would have to encode it.
    const raw = `/firmwares/self/${row.name}`;
    const targets = [`/firmwares/self/${encodeURIComponent(row.name)}`];
    if (/^[\x21-\x7e]+$/.test(raw)) {
      targets.unshift(raw);
    }
    const reply = await get(targets[0]);
    assert.equal(reply.status, row.served ? 200 : 404, targets[0]);
    if (row.served) {
      assert.equal(reply.body, `image of ${row.what}`);
      return;
    }
    for (const target of targets) {
      assert.equal((await get(target)).status, 404, target);
    }
  });
}
