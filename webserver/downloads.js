'use strict';

// The downloads of this server as the tool follows them: who fetches which file, how far it got.
// Counting is one addition per chunk already sent; nothing is logged per chunk.

// Ended downloads are kept this long, so that a tool that looks every second or two sees each end.
const KEEP_ENDED_MS = 10 * 60 * 1000;
const KEEP_ENDED_MAX = 2000;

class DownloadRegister {
  constructor(now = Date.now) {
    this.now = now;
    this.nextId = 1;
    this.running = new Map();
    this.ended = [];
  }

  // A download of bytes start..end of file (of size total) to address begins.
  begin(address, file, start, end, size) {
    const record = {
      id: this.nextId++,
      address: plainAddress(address),
      file,
      offset: start,
      total: end - start + 1,
      size,
      sent: 0,
      state: 'running',
      started: this.now(),
      ended: null,
    };
    this.running.set(record.id, record);
    return record;
  }

  // The record's last bytes have been taken by the socket (finished) or the client went away.
  end(record, finished) {
    if (record.state !== 'running') {
      return;
    }
    record.state = finished && record.sent === record.total ? 'finished' : 'aborted';
    record.ended = this.now();
    this.running.delete(record.id);
    this.ended.push(record);
    this.prune();
  }

  prune() {
    const oldest = this.now() - KEEP_ENDED_MS;
    let drop = Math.max(0, this.ended.length - KEEP_ENDED_MAX);
    while (drop < this.ended.length && this.ended[drop].ended < oldest) {
      drop += 1;
    }
    if (drop > 0) {
      this.ended.splice(0, drop);
    }
  }

  list() {
    this.prune();
    return [...this.ended, ...this.running.values()].map((r) => ({ ...r }));
  }
}

// "::ffff:10.0.0.5" is how Node reports an IPv4 client on a dual-stack socket.
function plainAddress(address) {
  return typeof address === 'string' && address.startsWith('::ffff:') ? address.slice(7) : address || '';
}

function isLoopback(address) {
  const plain = plainAddress(address);
  return plain === '::1' || /^127\.\d+\.\d+\.\d+$/.test(plain);
}

// Answers GET /downloads with {"downloads": [...]}; meant for a listener bound to 127.0.0.1 only.
// A peer that is not on this machine is refused even so, in case the listener is ever bound wider.
function statusHandler(register) {
  return (req, res) => {
    if (!isLoopback(req.socket.remoteAddress)) {
      req.socket.destroy();
      return;
    }
    if (req.method !== 'GET' || req.url !== '/downloads') {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('Not Found\n');
      return;
    }
    const body = JSON.stringify({ now: register.now(), downloads: register.list() });
    res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(body);
  };
}

module.exports = { DownloadRegister, statusHandler, isLoopback, KEEP_ENDED_MS };
