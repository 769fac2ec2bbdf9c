'use strict';

// Downloads of the firmware library: GET and HEAD of /firmwares/self/<file name>.
//
// The name is percent-decoded exactly once (a client may send "+" as %2B), then matched against a strict
// file-name pattern that has no room for "/", "\", "%" or NUL, and must then appear as a regular file in
// the directory listing, so that no encoding trick (%2e%2e, %2f, backslashes, absolute paths, NUL bytes,
// double encoding) can reach a path outside the firmware directory.

const express = require('express');
const fs = require('fs');
const path = require('path');

const PREFIX = '/firmwares/self/';
// Bytes read and written per step of a download. One buffer per download, reused for every step:
// a read stream piped into the response allocates a buffer and runs its stream machinery per chunk,
// which cost the server about twice the CPU per byte.
const CHUNK_BYTES = 256 * 1024;
const NAME_PATTERN = /^[A-Za-z0-9_+~-][A-Za-z0-9._+~-]{0,254}$/;

// The file name from a raw request target, or null when the target is not a plain download path.
function fileNameOf(rawUrl) {
  const query = rawUrl.indexOf('?');
  const target = query < 0 ? rawUrl : rawUrl.slice(0, query);
  if (!target.startsWith(PREFIX)) {
    return null;
  }
  let name;
  try {
    name = decodeURIComponent(target.slice(PREFIX.length));
  } catch {
    return null; // malformed escape
  }
  return NAME_PATTERN.test(name) ? name : null;
}

async function isListedFile(dir, name) {
  const entries = await fs.promises.readdir(dir, { withFileTypes: true });
  return entries.some((entry) => entry.name === name && entry.isFile());
}

// The single byte range asked for, null for the whole file, or false when it cannot be satisfied.
// Malformed and multi-part ranges are ignored: the whole file is a valid answer to them.
function requestedRange(req, size) {
  if (req.headers.range === undefined) {
    return null;
  }
  const ranges = req.range(size, { combine: true });
  if (ranges === -1) {
    return false;
  }
  if (ranges === -2 || ranges === undefined || ranges.type !== 'bytes' || ranges.length !== 1) {
    return null;
  }
  return ranges[0];
}

// Sends bytes start..end of the open file, then ends the response. The file is closed once the
// response is over, whether it completed, failed or the client went away (a stalled client is cut
// off by the server's idle time-out, which closes the response too).
function sendRange(handle, start, end, name, res, record, register) {
  const buffer = Buffer.allocUnsafeSlow(Math.min(CHUNK_BYTES, end - start + 1));
  let position = start;
  let reading = false;
  let over = false;
  let closed = false;
  const release = () => {
    // Never while a read is in flight: the descriptor number could be reused under it.
    if (over && !reading && !closed) {
      closed = true;
      handle.close().catch(() => {});
    }
  };
  res.once('close', () => {
    over = true;
    if (record) {
      register.end(record, res.writableFinished);
    }
    release();
  });
  if (res.destroyed) {
    // Gone while the file was being opened: 'close' has been emitted already.
    over = true;
    release();
    return;
  }
  const step = () => {
    if (over) {
      return;
    }
    if (position > end) {
      res.end();
      return;
    }
    reading = true;
    fs.read(handle.fd, buffer, 0, Math.min(buffer.length, end - position + 1), position, (err, n) => {
      reading = false;
      if (over) {
        release();
        return;
      }
      if (err || n === 0) {
        // The file failed or shrank under the download: the announced length cannot be kept.
        console.error(`${new Date().toISOString()} ${name}: ${err ? err.message : 'file shorter than announced'}`);
        res.destroy();
        return;
      }
      position += n;
      // The next read reuses the buffer only once the socket has taken this chunk.
      res.write(n === buffer.length ? buffer : buffer.subarray(0, n), (writeErr) => {
        if (!writeErr) {
          if (record) {
            record.sent += n;
          }
          step();
        }
      });
    });
  };
  step();
}

async function serveFile(dir, name, req, res, next, register) {
  let handle;
  try {
    handle = await fs.promises.open(path.join(dir, name), 'r');
    const stat = await handle.stat();
    if (!stat.isFile()) {
      await handle.close();
      next();
      return;
    }
    const range = requestedRange(req, stat.size);
    res.setHeader('Accept-Ranges', 'bytes');
    res.setHeader('Content-Type', 'application/octet-stream');
    res.setHeader('Last-Modified', stat.mtime.toUTCString());
    if (range === false) {
      await handle.close();
      res.status(416).setHeader('Content-Range', `bytes */${stat.size}`);
      res.end();
      return;
    }
    const start = range ? range.start : 0;
    const end = range ? range.end : stat.size - 1;
    if (range) {
      res.status(206).setHeader('Content-Range', `bytes ${start}-${end}/${stat.size}`);
    }
    res.setHeader('Content-Length', String(end - start + 1));
    if (req.method === 'HEAD' || stat.size === 0) {
      await handle.close();
      res.end();
      return;
    }
    const owned = handle;
    handle = undefined; // closed by sendRange from here on
    const record = register ? register.begin(req.socket.remoteAddress, name, start, end, stat.size) : null;
    sendRange(owned, start, end, name, res, record, register);
  } catch (err) {
    if (handle) {
      await handle.close().catch(() => {});
    }
    if (err.code === 'ENOENT') {
      next();
      return;
    }
    next(err);
  }
}

// register (optional): a DownloadRegister that follows every download's bytes.
function createRouter(dir, register) {
  const router = express.Router();
  // Express answers HEAD through the GET route.
  router.get(/^\/firmwares\/self\//, (req, res, next) => {
    const name = fileNameOf(req.originalUrl);
    if (name === null) {
      next();
      return;
    }
    isListedFile(dir, name)
      .then((listed) => (listed ? serveFile(dir, name, req, res, next, register) : next()))
      .catch(next);
  });
  return router;
}

module.exports = { createRouter };
