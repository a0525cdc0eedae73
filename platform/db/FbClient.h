#pragma once

// Access to the Firebird client library's object interface, for the sources
// of this folder. Callers outside platform/db use Database, Transaction and
// Statement instead.

#include <firebird/Interface.h>

namespace platform::db {
class Database;
}

namespace platform::db::fb {

Firebird::IMaster *master();
Firebird::IProvider *provider();
Firebird::IUtil *util();

// A status object for one or more calls into the client library. check()
// turns a reported error into a DbError and clears the status, so the same
// object can serve the next call.
class Status
{
public:
    // database: the connection the calls go to; check() tells it when an
    // error says the connection was lost (Database::recoverIfLost).
    explicit Status(Database *database = nullptr);
    ~Status();
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

    Firebird::CheckStatusWrapper *get() { return &m_wrapper; }
    bool failed();
    void check();
    void clear() { m_wrapper.init(); }

private:
    Database *m_database;
    Firebird::IStatus *m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

// Releases a reference-counted client interface at scope end.
template<typename T>
class Ref
{
public:
    Ref() = default;
    explicit Ref(T *p)
        : m_p(p)
    {}
    ~Ref() { reset(); }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    Ref(Ref &&other) noexcept
        : m_p(other.release())
    {}
    Ref &operator=(Ref &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_p = other.release();
        }
        return *this;
    }

    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    T *release()
    {
        T *p = m_p;
        m_p = nullptr;
        return p;
    }
    void reset(T *p = nullptr)
    {
        if (m_p)
            m_p->release();
        m_p = p;
    }

private:
    T *m_p = nullptr;
};

} // namespace platform::db::fb
