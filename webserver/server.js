'use strict';

const http = require('http');

// Node has no idle limit on sockets by default; a stalled AP must not hold a descriptor for ever.
const LIMITS = Object.freeze({
  idleSocketMs: 60 * 1000,
  headersMs: 20 * 1000,
  requestMs: 30 * 1000,
  keepAliveMs: 5 * 1000,
});

function createServer(app, limits = LIMITS) {
  const server = http.createServer(app);
  server.setTimeout(limits.idleSocketMs, (socket) => socket.destroy());
  server.headersTimeout = limits.headersMs;
  server.requestTimeout = limits.requestMs;
  server.keepAliveTimeout = limits.keepAliveMs;

  // Requests the HTTP parser refuses (raw NUL bytes, bad request lines) end here, not in a crash.
  server.on('clientError', (err, socket) => {
    if (socket.writable && !socket.destroyed) {
      socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
    }
    socket.destroy();
  });
  return server;
}

// The download status for the tool, on this machine only: bound to the loopback address, never to
// the LAN the APs download from.
const STATUS_HOST = '127.0.0.1';

function createStatusServer(register) {
  const { statusHandler } = require('./downloads');
  const server = http.createServer(statusHandler(register));
  server.setTimeout(LIMITS.idleSocketMs, (socket) => socket.destroy());
  server.keepAliveTimeout = LIMITS.keepAliveMs;
  return server;
}

module.exports = { createServer, createStatusServer, LIMITS, STATUS_HOST };
