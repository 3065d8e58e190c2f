#pragma once
// A small setting kept in a file of its own (the window's language), in a place the person's
// environment names: what lies there is read only when it is a regular file, without waiting on
// it, and a write puts a new file in its place, never writing through a link to another.

#include <QByteArray>
#include <QString>
#include <optional>

namespace kalvoro {

// Up to `limit` bytes of the regular file at `path`; nullopt when there is none, or when the
// name is a link, a FIFO, a device or a folder.
std::optional<QByteArray> ReadSettingFile(const QString& path, qint64 limit);

// Puts a file holding `contents` at `path` by renaming a new one over the name, so that a link
// there is replaced and its target left alone; false (and nothing left behind) when it cannot.
bool WriteSettingFile(const QString& path, const QByteArray& contents);

}  // namespace kalvoro
