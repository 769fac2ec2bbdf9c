#pragma once

#include <QString>

namespace norvik::regist::inputrules {

// The entry rules of the settings panel and the password dialog. Each returns the message the
// user must see (label and suffix, translated), or an empty string when the text passes.

// Four dot-separated decimal numbers that an AP can hold as its own, gateway or DNS address
// (no 0.0.0.0/8, loopback, multicast, reserved or broadcast). On success *normalised receives
// the address without leading zeros.
QString ipAddressError(const QString &text, const QString &label, QString *normalised = nullptr);

// CJK ideographs, ASCII letters and digits, white space and !@#^&*()+_-={}[]|:.?; at most 32
// bytes of UTF-8; no white space at either end.
QString ssidError(const QString &text, const QString &label);

// Wireless key: no wide characters, no blank or shell/markup sign, at least 8 characters.
QString keyError(const QString &text, const QString &label);

// The key rule without the length limit.
QString passwordError(const QString &text, const QString &label);

// The password rule, refusing an empty text first.
QString nonEmptyPasswordError(const QString &text, const QString &label);

// A decimal port 1..65535; *port receives the number on success.
QString portError(const QString &text, const QString &label, int *port = nullptr);

// The management password field: not empty, then the password rule.
QString managePasswordError(const QString &text);

} // namespace norvik::regist::inputrules
