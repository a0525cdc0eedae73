#pragma once

// The base of every register module: a container of database components
// that can be bound, when it is made, to a given database and transaction.
// Made with the plain constructor a module keeps the binding its components
// got when they were created (the connection's Database1 and IBTransaction1).
//
// Modules are made through TBizObj::Create (bound to a database and a
// transaction) or TBizObj::New (plain); both run AfterConstruction once the
// whole module exists. A module made with an owner lives as long as the
// owner (the reference returned does not free it); one made without owner
// is freed with its last reference.

#include <QObject>

#include <memory>
#include <utility>

namespace platform::db {
class Database;
class Transaction;
} // namespace platform::db

class TBizObj : public QObject
{
    Q_OBJECT

public:
    explicit TBizObj(QObject *owner = nullptr);
    ~TBizObj() override;

    // Every query data set the module owns (at any depth) gets the database
    // and the transaction; other components stay as they are.
    void BindComponents(platform::db::Transaction *transaction, platform::db::Database *database);
    bool IsOwned() const { return m_owned; }

    template<class T, class... Args>
    static std::shared_ptr<T> Create(QObject *owner,
                                     platform::db::Transaction *transaction,
                                     platform::db::Database *database,
                                     Args &&...args)
    {
        return finish<T>(
            owner, new T(owner, std::forward<Args>(args)...), transaction, database, true);
    }

    template<class T, class... Args>
    static std::shared_ptr<T> New(QObject *owner, Args &&...args)
    {
        return finish<T>(owner, new T(owner, std::forward<Args>(args)...), nullptr, nullptr, false);
    }

protected:
    // Runs once the module and its descendants' components exist.
    virtual void AfterConstruction() {}
    // The connection's database and default transaction, or null without one.
    static platform::db::Database *DesignDatabase();
    static platform::db::Transaction *DesignTransaction();

private:
    template<class T>
    static std::shared_ptr<T> finish(QObject *owner,
                                     T *module,
                                     platform::db::Transaction *tr,
                                     platform::db::Database *db,
                                     bool bind)
    {
        std::unique_ptr<T> guard(owner ? nullptr : module);
        if (bind)
            module->BindComponents(tr, db);
        static_cast<TBizObj *>(module)->AfterConstruction();
        module->m_owned = owner != nullptr;
        if (owner)
            return std::shared_ptr<T>(module, [](T *) {});
        return std::shared_ptr<T>(guard.release());
    }

    bool m_owned = false;
};
