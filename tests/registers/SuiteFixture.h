#pragma once

// The seeded database of the services fixture with what the suite registers
// need besides: the parent accounts of the automatic ledger accounts
// (committed, once per database), the configured customer code, and an empty
// CICC cache for every test.

#include "src/registers/dmContasContabeis.h"
#include "tests/support/services/Falha.h"
#include "tests/support/services/ServicesDatabase.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace testsupport::suite {

using testsupport::falha;

class SuiteTest : public testsupport::services::ServicesTest
{
protected:
    // Row ids of the parent accounts and their codes.
    static constexpr int kMaeClientes = 9102;
    static constexpr int kMaeFornecedores = 9201;

    void SetUp() override
    {
        ServicesTest::SetUp();
        TContasContabeis::LimparCacheCicc();
        database().execute(QStringLiteral(
            "update or insert into contas_contabeis (row_id, codigo, nome, tipo, classificacao, "
            "codigo_cicc) values (9102, '1.1.02.001', 'CLIENTES', 'D', 'S', '1.1.02') "
            "matching (row_id)"));
        database().execute(QStringLiteral(
            "update or insert into contas_contabeis (row_id, codigo, nome, tipo, classificacao, "
            "codigo_cicc) values (9201, '2.1.01.001', 'FORNECEDORES', 'C', 'S', '2.1.01') "
            "matching (row_id)"));
    }

    void TearDown() override
    {
        TContasContabeis::LimparCacheCicc();
        ServicesTest::TearDown();
    }

    // cod_cliente of the settings row, in the default transaction.
    void codCliente(int value)
    {
        execute(QStringLiteral("update tabparam set cod_cliente = :c"),
                {{QStringLiteral("c"), value}});
        m_config->Reload();
    }

    // Work the registers' own transactions must see.
    void commitar(const QString &sql, const QVariantList &params = {})
    {
        database().execute(sql, params);
    }
};

} // namespace testsupport::suite
