'use strict';

// How the firmware server treats clients that stall or vanish mid-download: the file's descriptor
// and the connection must be released. Runs the server's own modules on an ephemeral port with
// short limits; WEBSERVER_DIR names the web application to test.

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');

const webDir = process.env.WEBSERVER_DIR;
assert.ok(webDir, 'WEBSERVER_DIR must name the web application');
const { createApp } = require(path.join(webDir, 'app'));
const { createServer, LIMITS } = require(path.join(webDir, 'server'));

const IDLE_MS = 400;
const NAME = 'HVAP_HV-C120_EU_2G5G_R1_B2_X_V2.1.300_20260101_rel_Stable.web';
// Larger than what the loopback socket buffers of both ends can absorb, so a stalled reader stalls the server.
const SIZE = 48 * 1024 * 1024;

let dir;
let file;
let server;
let port;

function openDescriptorsOf(target) {
  let count = 0;
  for (const fd of fs.readdirSync('/proc/self/fd')) {
    try {
      if (fs.readlinkSync(`/proc/self/fd/${fd}`) === target) {
        count += 1;
      }
    } catch {
      // closed while listing
    }
  }
  return count;
}

function connections(of = server) {
  return new Promise((resolve, reject) => of.getConnections((err, n) => (err ? reject(err) : resolve(n))));
}

async function waitFor(condition, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await condition()) {
      return true;
    }
    await new Promise((r) => setTimeout(r, 20));
  }
  return condition();
}

// Sends a GET and resolves with the socket once the first body bytes have arrived.
function startDownload(to = port) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(to, '127.0.0.1', () => {
      socket.write(`GET /firmwares/self/${NAME} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`);
    });
    socket.once('data', () => resolve(socket));
    socket.once('error', reject);
  });
}

function rawExchange(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    const socket = net.connect(port, '127.0.0.1', () => socket.write(request));
    socket.on('data', (d) => chunks.push(d));
    socket.on('close', () => resolve(Buffer.concat(chunks).toString('latin1')));
    socket.on('error', reject);
  });
}

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'firmwareserver-'));
  file = path.join(dir, NAME);
  fs.writeFileSync(file, crypto.randomBytes(SIZE));
  server = createServer(createApp(dir), { ...LIMITS, idleSocketMs: IDLE_MS });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  port = server.address().port;
});

after(async () => {
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
  fs.rmSync(dir, { recursive: true, force: true });
});

test('the product limits give sockets an idle time-out', () => {
  assert.ok(LIMITS.idleSocketMs > 0 && LIMITS.idleSocketMs <= 5 * 60 * 1000);
  assert.ok(LIMITS.headersMs > 0 && LIMITS.requestMs >= LIMITS.headersMs);
});

test('a stalled reader is cut off after the idle time and the file is closed', async () => {
  const socket = await startDownload();
  socket.pause();
  const stalledAt = Date.now();
  // Still downloading shortly after the stall: the descriptor is held.
  await new Promise((r) => setTimeout(r, IDLE_MS / 4));
  assert.equal(openDescriptorsOf(file), 1);
  assert.ok(await waitFor(async () => openDescriptorsOf(file) === 0 && (await connections()) === 0, IDLE_MS * 10));
  assert.ok(Date.now() - stalledAt >= IDLE_MS * 0.9, 'cut off before the idle time ran out');
  socket.destroy();
});

test('a client that aborts mid-download releases the file at once', async () => {
  const socket = await startDownload();
  assert.equal(openDescriptorsOf(file), 1);
  socket.destroy();
  assert.ok(await waitFor(() => openDescriptorsOf(file) === 0, IDLE_MS / 2));
});

test('fifty aborted downloads leave no descriptor behind', async () => {
  const sockets = await Promise.all(Array.from({ length: 50 }, () => startDownload()));
  assert.equal(openDescriptorsOf(file), 50);
  sockets.forEach((s) => s.destroy());
  assert.ok(await waitFor(() => openDescriptorsOf(file) === 0, IDLE_MS / 2));
});

// A whole download on a fresh connection; resolves with its MD5 and how long it took.
function download(to = port) {
  return new Promise((resolve, reject) => {
    const began = Date.now();
    const hash = crypto.createHash('md5');
    let head = Buffer.alloc(0);
    let bodyStarted = false;
    const socket = net.connect(to, '127.0.0.1', () => {
      socket.write(`GET /firmwares/self/${NAME} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
    });
    socket.on('data', (d) => {
      if (bodyStarted) {
        hash.update(d);
        return;
      }
      head = Buffer.concat([head, d]);
      const end = head.indexOf('\r\n\r\n');
      if (end >= 0) {
        bodyStarted = true;
        hash.update(head.subarray(end + 4));
      }
    });
    socket.on('end', () => resolve({ md5: hash.digest('hex'), ms: Date.now() - began }));
    socket.on('error', reject);
  });
}

test('two hundred slow clients do not hold up a normal download', async () => {
  // The product's limits: the slow clients stay connected for the whole test.
  const product = createServer(createApp(dir));
  await new Promise((resolve) => product.listen(0, '127.0.0.1', resolve));
  const to = product.address().port;
  const expected = crypto.createHash('md5').update(fs.readFileSync(file)).digest('hex');
  const alone = await download(to);
  assert.equal(alone.md5, expected);

  // Half send their request a few bytes at a time and never finish it; half ask for the file and
  // never read.
  const dripping = [];
  const timers = [];
  for (let i = 0; i < 100; i += 1) {
    const socket = net.connect(to, '127.0.0.1', () => socket.write('GET /firmwares/self/'));
    socket.on('error', () => {});
    timers.push(setInterval(() => socket.writable && socket.write('x'), 50));
    dripping.push(socket);
  }
  const stalled = await Promise.all(Array.from({ length: 100 }, () => startDownload(to)));
  stalled.forEach((s) => s.pause());

  try {
    const busy = await download(to);
    assert.equal(busy.md5, expected);
    // Bounded: a few times the unhindered download, far inside the limits that would otherwise
    // free the server from the slow clients.
    assert.ok(busy.ms < Math.max(5000, 10 * alone.ms), `took ${busy.ms} ms, alone ${alone.ms} ms`);
    assert.ok(busy.ms < Math.min(LIMITS.idleSocketMs, LIMITS.headersMs));
    // They were all still there when it ended.
    assert.ok((await connections(product)) >= 200);
    console.log(`download alone ${alone.ms} ms, beside 200 slow clients ${busy.ms} ms`);
  } finally {
    timers.forEach(clearInterval);
    [...dripping, ...stalled].forEach((s) => s.destroy());
    assert.ok(await waitFor(() => openDescriptorsOf(file) === 0, 2000));
    product.closeAllConnections();
    await new Promise((resolve) => product.close(resolve));
  }
});

test('a request line the parser refuses gets 400 and the server keeps serving', async () => {
  const refused = await rawExchange(`GET /firmwares/self/${NAME}\0 HTTP/1.1\r\nHost: a\r\n\r\n`);
  assert.match(refused, /^HTTP\/1\.1 400 /);
  const head = await rawExchange(`HEAD /firmwares/self/${NAME} HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n`);
  assert.match(head, /^HTTP\/1\.1 200 /);
  assert.match(head, new RegExp(`\r\nContent-Length: ${SIZE}\r\n`, 'i'));
});
