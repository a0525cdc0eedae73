#pragma once

// What the driver tests share: a program folder with the fake vendor
// libraries, the vendors' script, the scripted user interface, a fixed clock
// for the drivers, and readable lists of the vendor calls.

#include "lib/ecf/uCustomEcf.h"
#include "lib/ecf/uEcfDriverUtils.h"
#include "tests/ecf/FakeEcf.h"
#include "tests/support/ecfvendors/VendorFolder.h"
#include "tests/support/ecfvendors/VendorScript.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <gtest/gtest.h>

namespace ecftest {

// The drivers' clock in these tests.
inline QDateTime Agora()
{
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
}

inline Currency Dinheiro(double valor)
{
    return Currency::fromDouble(valor);
}

inline ecfvendors::Reply
Responde(int resultado, QList<QByteArray> textos = {}, QList<int> numeros = {})
{
    return {resultado, std::move(textos), std::move(numeros)};
}

// A consumer named on a receipt, with tax number and address.
class Cliente : public IDadosConsumidor
{
public:
    Cliente(QString cpf, QString nome, QString endereco)
        : m_cpf(std::move(cpf))
        , m_nome(std::move(nome))
        , m_endereco(std::move(endereco))
    {}
    QString GetNome() const override { return m_nome; }
    QString GetCpf() const override { return m_cpf; }
    QString GetEndereco() const override { return m_endereco; }

private:
    QString m_cpf, m_nome, m_endereco;
};

class EcfDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ecfvendors::reset();
        CapturedLog().clear();
        EcfDriver::DefinirRelogio(&Agora);
    }
    void TearDown() override
    {
        EXPECT_TRUE(ecfvendors::overflows().isEmpty())
            << ecfvendors::overflows().join(u',').toStdString();
        EcfDriver::DefinirRelogio({});
    }

    // The calls made since the last clear, as "Name(arg|arg|...)", without
    // the ones whose names are in `checks` (the status reads that follow
    // every command).
    QStringList Chamadas(const QStringList &checks = {}) const
    {
        QStringList texts;
        for (const ecfvendors::Call &call : ecfvendors::calls()) {
            const QString name = QString::fromLatin1(call.function);
            if (checks.contains(name))
                continue;
            QStringList args;
            for (const QByteArray &arg : call.args)
                args << QString::fromLatin1(arg);
            texts << name + u'(' + args.join(u'|') + u')';
        }
        return texts;
    }
    // Forgets the calls so far; the script stays.
    static void Limpar() { ecfvendors::clearCalls(); }

    ecfvendors::VendorFolder pasta;
    testsupport::ScriptedUserInterfaceScope ui;
};

} // namespace ecftest
