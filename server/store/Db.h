#pragma once
// The one interface a database backend implements: run statements with bound values inside a
// transaction. Everything the server knows about its tables (the SQL, the migrations) lives in
// store/Sql.* and store/Store.* above this line and is shared by every backend; a backend only
// knows how to connect, bind, step and commit.
//
// Statements are written in the portable subset SQLite and PostgreSQL share: "?" placeholders
// (a backend that numbers them rewrites them), INSERT ... ON CONFLICT, RETURNING, BIGINT. Column
// types that differ are spelled as tokens in the migrations and replaced through Dialect.
//
// Values are always bound, never spliced into the text. Text and byte values may hold any bytes
// (NUL included); Blob marks the ones stored as bytes rather than text.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace server::store {

struct Blob {
    std::string_view bytes;
};

using Param = std::variant<std::nullptr_t, std::int64_t, std::string_view, Blob>;

// One result row, valid only inside the row callback.
class Row {
public:
    virtual ~Row() = default;
    virtual bool isNull(int column) const = 0;
    virtual std::int64_t i64(int column) const = 0;
    virtual std::string text(int column) const = 0;  // text or byte columns, every byte kept
};

enum class StoreErrc {
    Busy,        // lock wait ran out or a serialization failure: the transaction may be re-run
    Conflict,    // a unique key was taken by a concurrent transaction: re-run and look again
    TooBig,      // a value above the backend's limit
    Schema,      // the database is not a schema this program knows
    Io,          // disk, permissions, a damaged file
    Other,
};

class StoreError : public std::runtime_error {
public:
    StoreError(StoreErrc code, const std::string& what) : std::runtime_error(what), code_(code) {}
    StoreErrc code() const { return code_; }
    bool retryable() const { return code_ == StoreErrc::Busy || code_ == StoreErrc::Conflict; }

private:
    StoreErrc code_;
};

// Thrown by transaction code that found the state changed under it (a concurrent writer won a
// race the code could not express as one statement): the transaction is rolled back and re-run.
struct RetryTransaction {};

using RowSink = std::function<void(const Row&)>;

// One statement of a batch (Tx::execAll).
struct Statement {
    std::string_view sql;
    std::span<const Param> params;
    RowSink onRow;  // may be empty
};

class Tx {
public:
    virtual ~Tx() = default;
    // Runs one statement; onRow (when given) sees each result row. Returns the number of rows
    // the statement changed. Throws StoreError.
    virtual std::int64_t exec(std::string_view sql, std::span<const Param> params, const RowSink& onRow) = 0;

    // Runs the statements in order, as exec one after another would; a backend across a network
    // sends them together and waits once. The first that fails throws, and none after it ran.
    virtual void execAll(std::span<const Statement> statements) {
        for (const Statement& s : statements) exec(s.sql, s.params, s.onRow);
    }

    std::int64_t exec(std::string_view sql, std::initializer_list<Param> params = {}, const RowSink& onRow = {}) {
        return exec(sql, std::span<const Param>(params.begin(), params.size()), onRow);
    }
};

// Spellings that differ between backends, used by the migrations.
struct Dialect {
    std::string_view name;      // "sqlite", "postgresql"
    std::string_view autoId;    // an integer primary key the database numbers itself
    std::string_view bytes;     // a column of raw bytes
};

enum class TxMode { Read, Write };

class Db {
public:
    virtual ~Db() = default;
    virtual const Dialect& dialect() const = 0;
    // Runs fn in one transaction: commits when fn returns, rolls back when it throws. A
    // retryable StoreError or RetryTransaction re-runs fn from the start (a few times, with a
    // short back-off), so fn must not keep effects outside the transaction. Other exceptions
    // are re-thrown after the roll-back. Write transactions of one database run one at a time
    // or are serializable; either way fn sees the committed state of every earlier one.
    virtual void transact(TxMode mode, const std::function<void(Tx&)>& fn) = 0;
};

}  // namespace server::store
