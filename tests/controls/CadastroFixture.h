#pragma once

// A register table for the tests of the form bases, in the seeded database
// of the services fixture: situacoes (code, description, a flag) and a table
// whose rows use a situation (a foreign key). query() makes the query a form
// works on: the rows by code with a computed column, written through update
// statements, with or without cached updates.

#include "lib/core/ui/ModalRunner.h"
#include "platform/db/UpdateSql.h"
#include "src/controls/KeyPreview.h"
#include "src/data/kxIBQuery.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/services/ServicesDatabase.h"

#include <QApplication>
#include <QMdiArea>

#include <memory>

namespace cadastrotest {

class CadastroTest : public testsupport::services::ServicesTest
{
public:
    static void SetUpTestSuite()
    {
        ServicesTest::SetUpTestSuite();
        database().execute(
            QStringLiteral("create table situacoes (codigo integer not null primary key, "
                           "adescricao varchar(40), ativo char(1) default 'T')"));
        database().execute(
            QStringLiteral("create table situacoes_uso (id integer not null primary key, "
                           "codigo_situacao integer references situacoes (codigo))"));
    }

protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        database().execute(QStringLiteral("delete from situacoes_uso"));
        database().execute(QStringLiteral("delete from situacoes"));
        for (int codigo : {1, 2, 3})
            database().execute(
                QStringLiteral("insert into situacoes (codigo, adescricao) values (?, ?)"),
                {codigo, QStringLiteral("SITUACAO %1").arg(codigo)});
        ui::KeyPreview::setTabEnterSetting([this] { return m_tabEnter; });
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(900, 640);
    }

    void TearDown() override
    {
        m_area.reset();
        ui::KeyPreview::setTabEnterSetting({});
        ui::resetTermination();
        ServicesTest::TearDown();
    }

    // The rows of situacoes on the connection's default transaction.
    TkxIBQuery *query(QObject *owner, bool cached)
    {
        auto *q = new TkxIBQuery(owner);
        q->setDatabase(db());
        q->setSqlText(
            QStringLiteral("select codigo, adescricao, ativo, upper(adescricao) as maiuscula "
                           "from situacoes order by codigo"));
        auto *update = new platform::db::UpdateSql(q);
        update->insertSql = QStringLiteral(
            "insert into situacoes (codigo, adescricao, ativo) values (:codigo, :adescricao, "
            ":ativo)");
        update->modifySql = QStringLiteral(
            "update situacoes set codigo = :codigo, adescricao = :adescricao, ativo = :ativo "
            "where codigo = :OLD_codigo");
        update->deleteSql = QStringLiteral("delete from situacoes where codigo = :OLD_codigo");
        update->setDataSet(q);
        q->setUpdateObject(update);
        q->setCachedUpdates(cached);
        return q;
    }

    // Rows as another connection sees them (committed work only).
    QList<QVariantList> committed()
    {
        return database().select(
            QStringLiteral("select codigo, adescricao from situacoes order by codigo"));
    }

    QMdiArea &area() { return *m_area; }
    bool m_tabEnter = false;

private:
    std::unique_ptr<QMdiArea> m_area;
};

} // namespace cadastrotest
