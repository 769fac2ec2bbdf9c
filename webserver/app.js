'use strict';

const express = require('express');
const path = require('path');

const firmwares = require('./routes/firmwares');

// The directory the tool's firmware library lives in.
const FIRMWARE_DIR = path.join(__dirname, 'routes', 'build_firmwares');

// register (optional): a DownloadRegister for the status listener.
function createApp(firmwareDir, register) {
  const app = express();
  app.disable('x-powered-by');
  app.disable('etag');

  app.use(firmwares.createRouter(firmwareDir, register));

  // Everything else, including every other method on the download path.
  app.use((req, res) => {
    res.status(404).type('text/plain').send('Not Found\n');
  });

  // Never leak a stack trace to a peer.
  // eslint-disable-next-line no-unused-vars
  app.use((err, req, res, next) => {
    console.error(`${new Date().toISOString()} ${req.method} ${JSON.stringify(req.originalUrl)}: ${err.message}`);
    if (res.headersSent) {
      res.destroy();
      return;
    }
    res.status(err.status >= 400 && err.status < 500 ? err.status : 500).type('text/plain').send('Error\n');
  });

  return app;
}

module.exports = { createApp, FIRMWARE_DIR };
