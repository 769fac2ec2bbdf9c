'use strict';

// The download status the tool reads from the firmware server: each download's client, file and
// bytes, on a listener that only this machine can reach. Runs the server's own modules on ephemeral
// ports; WEBSERVER_DIR names the web application to test.

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');

const webDir = process.env.WEBSERVER_DIR;
assert.ok(webDir, 'WEBSERVER_DIR must name the web application');
const { createApp } = require(path.join(webDir, 'app'));
const { DownloadRegister, statusHandler } = require(path.join(webDir, 'downloads'));
const { createServer, createStatusServer, LIMITS, STATUS_HOST } = require(path.join(webDir, 'server'));

const NAME = 'HVAP_HV-C120_EU_2G5G_R1_B2_X_V2.1.300_20260101_rel_Stable.web';
// Larger than the loopback socket buffers of both ends, so that a reader that stops stops the server.
const SIZE = 48 * 1024 * 1024;
const SMALL = 'HVAP_HV-C120_EU_2G5G_R1_B2_X_V2.1.301_20260101_rel_Stable.web';
const SMALL_SIZE = 300 * 1024;

let dir;
let register;
let server;
let port;
let status;
let statusPort;

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'firmwarestatus-'));
  fs.writeFileSync(path.join(dir, NAME), crypto.randomBytes(SIZE));
  fs.writeFileSync(path.join(dir, SMALL), crypto.randomBytes(SMALL_SIZE));
  register = new DownloadRegister();
  server = createServer(createApp(dir, register), { ...LIMITS, idleSocketMs: 2000 });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  port = server.address().port;
  status = createStatusServer(register);
  await new Promise((resolve) => status.listen(0, STATUS_HOST, resolve));
  statusPort = status.address().port;
});

after(async () => {
  for (const s of [server, status]) {
    s.closeAllConnections();
    await new Promise((resolve) => s.close(resolve));
  }
  fs.rmSync(dir, { recursive: true, force: true });
});

function downloads() {
  return new Promise((resolve, reject) => {
    http
      .get({ host: '127.0.0.1', port: statusPort, path: '/downloads' }, (res) => {
        const chunks = [];
        res.on('data', (d) => chunks.push(d));
        res.on('end', () => {
          assert.equal(res.statusCode, 200);
          assert.match(res.headers['content-type'], /^application\/json/);
          resolve(JSON.parse(Buffer.concat(chunks).toString('utf8')).downloads);
        });
      })
      .on('error', reject);
  });
}

async function waitFor(condition, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const value = await condition();
    if (value) {
      return value;
    }
    await new Promise((r) => setTimeout(r, 20));
  }
  return condition();
}

// A GET from a client bound to fromAddress; resolves with the socket once the first bytes arrived.
function startDownload(name, fromAddress, extraHeaders = '') {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ port, host: '127.0.0.1', localAddress: fromAddress }, () => {
      socket.write(`GET /firmwares/self/${name} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n${extraHeaders}\r\n`);
    });
    socket.once('data', () => resolve(socket));
    socket.once('error', reject);
  });
}

function downloadWhole(name, fromAddress, extraHeaders) {
  return startDownload(name, fromAddress, extraHeaders).then(
    (socket) => new Promise((resolve) => socket.on('close', resolve).resume()),
  );
}

const newest = (list, address) => list.filter((d) => d.address === address).pop();

test('a whole download and a range are listed by client, file and bytes', async () => {
  await downloadWhole(SMALL, '127.0.0.31');
  await downloadWhole(SMALL, '127.0.0.32', 'Range: bytes=1000-1999\r\n');
  const list = await waitFor(async () => {
    const l = await downloads();
    return newest(l, '127.0.0.31')?.state === 'finished' && newest(l, '127.0.0.32')?.state === 'finished' && l;
  }, 2000);
  assert.ok(list, 'both downloads end as finished');
  const whole = newest(list, '127.0.0.31');
  assert.equal(whole.file, SMALL);
  assert.equal(whole.sent, SMALL_SIZE);
  assert.equal(whole.total, SMALL_SIZE);
  assert.equal(whole.size, SMALL_SIZE);
  assert.ok(whole.started <= whole.ended);
  const range = newest(list, '127.0.0.32');
  assert.deepEqual([range.offset, range.sent, range.total, range.size], [1000, 1000, 1000, SMALL_SIZE]);
});

test('a reader that stops shows bytes that stop below the total while it runs', async () => {
  const socket = await startDownload(NAME, '127.0.0.33');
  socket.pause();
  // The server's writes stall once both ends' buffers are full.
  let last = -1;
  const settled = await waitFor(async () => {
    const d = newest(await downloads(), '127.0.0.33');
    const same = d.sent === last;
    last = d.sent;
    await new Promise((r) => setTimeout(r, 150));
    return same && d;
  }, 5000);
  assert.ok(settled, 'the byte count settles');
  assert.equal(settled.state, 'running');
  assert.ok(settled.sent > 0 && settled.sent < SIZE, `sent ${settled.sent}`);
  socket.destroy();
  const ended = await waitFor(async () => {
    const d = newest(await downloads(), '127.0.0.33');
    return d.state !== 'running' && d;
  }, 2000);
  assert.equal(ended.state, 'aborted');
  assert.ok(ended.sent < SIZE);
});

test('the status listener is bound to the loopback address only', async () => {
  assert.equal(STATUS_HOST, '127.0.0.1');
  assert.equal(status.address().address, '127.0.0.1');
  const lan = Object.values(os.networkInterfaces())
    .flat()
    .find((a) => a && a.family === 'IPv4' && !a.internal);
  if (!lan) {
    // A private network namespace has nothing but loopback; the bound address above still holds.
    return;
  }
  const refused = await new Promise((resolve) => {
    const socket = net.connect({ port: statusPort, host: lan.address });
    socket.once('connect', () => {
      socket.destroy();
      resolve(false);
    });
    socket.once('error', (err) => resolve(err.code === 'ECONNREFUSED'));
  });
  assert.ok(refused, `${lan.address}:${statusPort} must refuse connections`);
});

test('the status answers only GET /downloads and only to a peer on this machine', async () => {
  const notFound = await new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port: statusPort, path: '/firmwares/self/' + SMALL }, (res) => {
      res.resume();
      resolve(res.statusCode);
    }).on('error', reject);
  });
  assert.equal(notFound, 404);

  const handler = statusHandler(register);
  for (const [remoteAddress, answered] of [
    ['10.77.1.23', false],
    ['::ffff:192.168.1.5', false],
    ['::ffff:127.0.0.1', true],
    ['::1', true],
  ]) {
    let destroyed = false;
    let head = null;
    const req = { method: 'GET', url: '/downloads', socket: { remoteAddress, destroy: () => { destroyed = true; } } };
    const res = { writeHead: (code) => { head = code; }, end: () => {} };
    handler(req, res);
    assert.equal(destroyed, !answered, remoteAddress);
    assert.equal(head, answered ? 200 : null, remoteAddress);
  }
});

test('ended downloads are kept a while, then dropped', () => {
  let clock = 1000;
  const own = new DownloadRegister(() => clock);
  const record = own.begin('::ffff:10.0.0.9', SMALL, 0, 99, 100);
  record.sent = 100;
  own.end(record, true);
  assert.deepEqual(own.list().map((d) => [d.address, d.state]), [['10.0.0.9', 'finished']]);
  clock += 11 * 60 * 1000;
  assert.deepEqual(own.list(), []);
});
