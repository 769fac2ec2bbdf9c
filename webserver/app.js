'use strict';

const express = require('express');
const path = require('path');

const firmwares = require('./routes/firmwares');

const app = express();
app.disable('x-powered-by');
app.disable('etag');

app.use(firmwares.createRouter(path.join(__dirname, 'routes', 'build_firmwares')));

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

module.exports = app;
