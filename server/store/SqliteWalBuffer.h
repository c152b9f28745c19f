#pragma once
// A file layer under SQLite that gathers a connection's appends to its write-ahead log and
// hands them to the system in one write when SQLite next asks anything else of that file
// (above all the sync that ends a commit). SQLite writes each log frame as two small writes, so
// a commit of a group of transactions cost two system calls per changed page; now it costs one
// per commit. Nothing becomes visible or durable later than before: a commit's frames are
// written before its sync, and before the shared index that tells readers about them changes.

namespace server::store {

// The name to open SQLite connections with (registered on first use, never the default).
const char* walBufferVfsName();

}  // namespace server::store
