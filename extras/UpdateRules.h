#pragma once

#include <QString>

#include <functional>

// The pure rules of the update check: which version texts are accepted,
// which version is newer, and which address a package is fetched from.

// True for a dotted version of one to six decimal parts ("3.1.0.2"). Only
// such a text may become the installer's file name.
bool isVersionText(const QString& version);

// Parts compared as integers from the left, the shorter padded with zero
// parts; equal versions are not newer. False when either is no version text.
bool isNewerVersion(const QString& newest, const QString& running);

// Picks a whole number from lo to hi inclusive, uniformly.
using MirrorDraw = std::function<qint64(qint64 lo, qint64 hi)>;

// The address of the package: the server's address with its mirror range
// ("[1-12]") replaced by one drawn number written with at least two digits;
// the address unchanged when it has no range; the fallback when the address
// is empty or its range is empty (start not below end). draw null: a random
// draw.
QString packageAddress(const QString& address, const QString& fallback, const MirrorDraw& draw = MirrorDraw());
