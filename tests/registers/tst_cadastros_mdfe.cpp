// ctest-labels: db
// The four MDF-e registers as business objects on a seeded embedded
// database: codes from the company's counters, rows found by company and
// code, the field validators, the record checks that refuse a row before it
// is posted, the CPF/CNPJ text as stored and masked, and the insurer codes
// that are never handed out twice.

#include "lib/core/uAppCore.h"
#include "lib/core/uMyApplicationError.h"
#include "lib/core/uTypes.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "src/registers/dmCondutorVeiculo.h"
#include "src/registers/dmProprietarioVeiculo.h"
#include "src/registers/dmSeguradora.h"
#include "src/registers/dmVeiculos.h"
#include "tests/support/services/Falha.h"
#include "tests/support/services/ServicesDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

using platform::db::DataSetState;
using platform::db::Field;

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using testsupport::falha;

// Writes through setValue, so the field's validator runs and may throw before the value is stored.
void set(TCadastroMDFe &r, const char *campo, const QVariant &valor)
{
    r.cdsDados->fieldByName(QLatin1String(campo))->setValue(valor);
}

QString s(TCadastroMDFe &r, const char *campo)
{
    return r.cdsDados->fieldByName(QLatin1String(campo))->asString();
}

// A row each register accepts.
void preencherVeiculo(TCadastroMDFe &r, const QString &placa)
{
    set(r, "placa", placa);
    set(r, "uf", QStringLiteral("SP"));
}

class CadastrosMDFe : public testsupport::services::ServicesTest
{
protected:
    template<typename T>
    std::shared_ptr<T> novo()
    {
        return TBizObj::New<T>(nullptr);
    }

    // Company 1 must already exist in the seed. Any other code is inserted once with a fixed row.
    // Find then makes it the current company, which the registers use for code counters and row
    // filtering. The ASSERT only leaves this helper, not the test.
    void empresa(int codigo)
    {
        if (codigo != 1
            && scalar(QStringLiteral("select count(*) from cademp where acodemp = :c"),
                      {{QStringLiteral("c"), codigo}})
                       .toInt()
                   == 0)
            execute(QStringLiteral("insert into cademp (acodemp, arazaosocial, auf, acgc) values "
                                   "(:c, 'Segunda Empresa', 'RJ', '11222333000181')"),
                    {{QStringLiteral("c"), codigo}});
        ASSERT_TRUE(m_empresas->Find(codigo));
    }

    // Inserts and saves one row; its code.
    int gravar(TCadastroMDFe &r, const std::function<void()> &preencher)
    {
        // GetUltimoCodigo returns the code that Save just assigned.
        r.Insert();
        preencher();
        r.Save();
        return r.GetUltimoCodigo();
    }
};

// One row of the shared register test. The fill callback takes an index so that fields which must
// be unique, such as the plate, differ between saves.
struct Registro
{
    const char *nome;
    std::function<std::shared_ptr<TCadastroMDFe>()> criar;
    std::function<void(TCadastroMDFe &, int)> preencher;
    const char *campoEditado;
    const char *valorEditado;
};

TEST_F(CadastrosMDFe, CodigosVemDoContadorDaEmpresaEUmaEmpresaNaoVeAOutra)
{
    const Registro registros[] = {
        {"veiculos",
         [] { return TBizObj::New<TVeiculos>(nullptr); },
         [](TCadastroMDFe &r, int i) {
             // The index makes the plates ABC1001, ABC1002 and ABC1003, because a plate may appear
             // only once per company.
             preencherVeiculo(r, QStringLiteral("ABC%1").arg(1000 + i));
         },
         "uf",
         "RJ"},
        {"proprietarios",
         [] { return TBizObj::New<TProprietarioVeiculo>(nullptr); },
         [](TCadastroMDFe &r, int) {
             set(r, "nome", QStringLiteral("JOSE"));
             set(r, "cpf_cnpj", QStringLiteral("11144477735"));
             set(r, "uf", QStringLiteral("MG"));
         },
         "rntrc",
         "12345678"},
        {"condutores",
         [] { return TBizObj::New<TCondutorVeiculo>(nullptr); },
         [](TCadastroMDFe &r, int) {
             set(r, "nome", QStringLiteral("MARIA"));
             set(r, "cpf", QStringLiteral("12345678909"));
         },
         "fone",
         "1133334444"},
    };
    for (const Registro &reg : registros) {
        SCOPED_TRACE(reg.nome);
        empresa(1);
        auto r = reg.criar();
        // A negative code finds nothing and leaves the register empty, so it can start inserting.
        r->Find(-1);
        EXPECT_TRUE(r->IsEmpty());
        const int primeiro = gravar(*r, [&] { reg.preencher(*r, 1); });
        EXPECT_GT(primeiro, 0);
        EXPECT_EQ(s(*r, "acodempresa"), QStringLiteral("1"));
        EXPECT_FALSE(r->cdsDados->fieldByName(QStringLiteral("row_id"))->isNull());
        const int segundo = gravar(*r, [&] { reg.preencher(*r, 2); });
        // Consecutive saves in one company take consecutive codes from that company's counter.
        EXPECT_EQ(segundo, primeiro + 1);
        ASSERT_TRUE(r->Find(primeiro));
        EXPECT_EQ(r->GetCodigo(), primeiro);

        // Edited in place.
        r->Edit();
        set(*r, reg.campoEditado, QString::fromLatin1(reg.valorEditado));
        r->Save();
        ASSERT_TRUE(r->Find(primeiro));
        EXPECT_EQ(s(*r, reg.campoEditado), QString::fromLatin1(reg.valorEditado));

        // In company 2, company 1's row is invisible, and the first insert there gets code 1 from
        // company 2's own counter.
        empresa(2);
        EXPECT_FALSE(r->Find(primeiro)) << "another company's row";
        EXPECT_EQ(gravar(*r, [&] { reg.preencher(*r, 3); }), 1) << "the company's own counter";

        // Deleted.
        ASSERT_TRUE(r->Find(1));
        // Delete alone is not enough: Save must follow before the row is gone.
        r->Delete();
        r->Save();
        EXPECT_FALSE(r->Find(1));
    }
}

TEST_F(CadastrosMDFe, ValidadoresDoVeiculo)
{
    const struct
    {
        const char *campo;
        QVariant valor;
        const char *mensagem; // null: accepted
    } casos[] = {
        {"placa", QStringLiteral("ABC1234"), nullptr},
        {"placa", QStringLiteral("ABC1D23"), nullptr},
        {"placa",
         QStringLiteral("AB12345"),
         "A placa digitada não está correta, por favor tente novamente!"},
        {"placa",
         QStringLiteral("abc1234"),
         "A placa digitada não está correta, por favor tente novamente!"},
        {"placa",
         QStringLiteral("ABC123"),
         "A placa digitada não está correta, por favor tente novamente!"},
        {"renavam", QString(), nullptr},
        {"renavam",
         QStringLiteral("12345678"),
         "Tamanho do código RENAVAM inválido, deve ter entre 9 e 11 digitos"},
        {"renavam", QStringLiteral("123456789"), nullptr},
        {"renavam", QStringLiteral("12345678901"), nullptr},
        {"renavam",
         QStringLiteral("1234567890A"),
         "Valor informado inválido. Só serão permitidos números."},
        {"tara", 0, nullptr},
        {"tara", 999999, nullptr},
        {"tara", 1000000, "Informe um valor entre 0 e 999999"},
        {"tara", -1, "Informe um valor entre 0 e 999999"},
        {"tara", QVariant(), "Campo requerido"},
        {"capacidade_kg", 1000000, "Informe um valor entre 0 e 999999"},
        {"capacidade_m3", 999, nullptr},
        {"capacidade_m3", 1000, "Informe um valor entre 0 e 999"},
    };
    auto r = novo<TVeiculos>();
    r->Insert();
    // Insert gives these defaults, including a tara of 0.
    EXPECT_EQ(s(*r, "tipo_rodado"), QStringLiteral("06"));
    EXPECT_EQ(s(*r, "tipo_carroceria"), QStringLiteral("00"));
    EXPECT_EQ(r->cdsDados->fieldByName(QStringLiteral("tara"))->asInteger(), 0);
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.campo) + " " + c.valor.toString().toStdString());
        // Saved first so a refused value can be shown to leave the field unchanged; validation
        // runs before the value is stored.
        const QVariant antes = r->cdsDados->fieldByName(QLatin1String(c.campo))->value();
        const auto r1 = falha([&] { set(*r, c.campo, c.valor); });
        if (c.mensagem) {
            EXPECT_EQ(r1, QString::fromUtf8(c.mensagem));
            EXPECT_EQ(r->cdsDados->fieldByName(QLatin1String(c.campo))->value(), antes);
        } else {
            EXPECT_FALSE(r1) << r1->toStdString();
        }
    }
    // The plate failure and the range failure are thrown as different exception types.
    EXPECT_THROW(set(*r, "placa", QStringLiteral("AB12345")), uTypes::EValidationError);
    EXPECT_THROW(set(*r, "tara", -1), uAppCore::EValidationError);
    // Discards the inserted row, which still holds the defaults and the accepted values.
    r->Cancel();
}

TEST_F(CadastrosMDFe, VeiculoRecusadoAntesDePostarNuncaChegaAoBanco)
{
    auto r = novo<TVeiculos>();
    r->Insert();
    set(*r, "uf", QStringLiteral("SP"));
    // The record check refuses the missing plate at Save.
    EXPECT_EQ(falha([&] { r->Save(); }), QStringLiteral("Informe a placa do veículo corretamente"));
    EXPECT_EQ(r->cdsDados->state(), DataSetState::Insert);
    // State stays Insert and changeCount stays 0, so the refused row was never posted or queued
    // for the database.
    EXPECT_EQ(r->cdsDados->changeCount(), 0);
    set(*r, "placa", QStringLiteral("QWE1234"));
    set(*r, "uf", QVariant());
    EXPECT_EQ(falha([&] { r->Save(); }),
              QStringLiteral("A UF não foi informada, verifique e tente novamente"));
    set(*r, "uf", QStringLiteral("SP"));
    r->Save();

    // The plate once per company.
    r->Insert();
    preencherVeiculo(*r, QStringLiteral("QWE1234"));
    // A second vehicle with the same plate in the same company is refused at Save, and again
    // nothing is posted.
    EXPECT_EQ(falha([&] { r->Save(); }),
              QStringLiteral("A placa QWE1234 já está cadastrada em outro veículo desta empresa"));
    EXPECT_EQ(r->cdsDados->changeCount(), 0);
    r->Cancel();
    ASSERT_TRUE(r->Find(r->GetUltimoCodigo()));
    r->Edit();
    set(*r, "renavam", QStringLiteral("123456789"));
    // Editing the saved vehicle keeps its plate; the duplicate check leaves out the row being
    // edited.
    EXPECT_NO_THROW(r->Save()) << "its own plate is no duplicate";
    EXPECT_TRUE(r->CheckExist(QStringLiteral("QWE1234")));
    EXPECT_FALSE(r->CheckExist(QStringLiteral("QWE9999")));

    empresa(2);
    r->Insert();
    preencherVeiculo(*r, QStringLiteral("QWE1234"));
    // The plate check is per company, so company 2 may reuse QWE1234.
    EXPECT_NO_THROW(r->Save()) << "another company's vehicle may have it";
}

TEST_F(CadastrosMDFe, ProprietarioDoVeiculoEDaMesmaEmpresa)
{
    // Two owners with the same CPF: code 9 in company 2 and code 8 in company 1.
    execute(
        QStringLiteral("insert into mdfe_proprietario_veiculo (row_id, codigo, acodempresa, nome, "
                       "cpf_cnpj, uf) values (91, 9, '2', 'DONO DA OUTRA', '11144477735', 'RJ')"));
    execute(
        QStringLiteral("insert into mdfe_proprietario_veiculo (row_id, codigo, acodempresa, nome, "
                       "cpf_cnpj, uf) values (92, 8, '1', 'DONO DESTA', '11144477735', 'SP')"));
    auto r = novo<TVeiculos>();
    r->Insert();
    preencherVeiculo(*r, QStringLiteral("PRO1234"));
    // Owner 9 belongs to company 2. Saving still succeeds, but the joined owner name is null for
    // this company-1 vehicle.
    r->SetCodigoProprietario(9);
    r->Save();
    ASSERT_TRUE(r->Find(r->GetUltimoCodigo()));
    EXPECT_TRUE(r->cdsDados->fieldByName(QStringLiteral("nome_proprietario"))->isNull());
    // These descriptions are joined from codes that the insert defaults supplied.
    EXPECT_EQ(s(*r, "desc_tipo_veiculo"), QStringLiteral("Tração"));
    EXPECT_EQ(s(*r, "desc_tipo_rodado"), QStringLiteral("Outros"));
    r->Edit();
    r->SetCodigoProprietario(8);
    r->Save();
    ASSERT_TRUE(r->Find(r->GetUltimoCodigo()));
    EXPECT_EQ(s(*r, "nome_proprietario"), QStringLiteral("DONO DESTA"));
    // FindAll is not implemented for vehicles and fails with this message.
    EXPECT_EQ(falha([&] { r->FindAll(QString()); }),
              QStringLiteral("Método não implementado TDataSetBizObj1.FindAll"));
}

TEST_F(CadastrosMDFe, ProprietarioGuardaDocumentoSemPontuacaoETipo)
{
    auto r = novo<TProprietarioVeiculo>();
    r->Insert();
    // A new owner starts with type 2.
    EXPECT_EQ(r->cdsDados->fieldByName(QStringLiteral("tipo"))->asInteger(), 2);
    Field *documento = r->cdsDados->fieldByName(QStringLiteral("cpf_cnpj"));
    set(*r, "nome", QStringLiteral("JO"));
    // Masked input is stored as digits only. text() gives the unmasked value for editing, and
    // displayText() puts the mask back.
    documento->setText(QStringLiteral("111.444.777-35"));
    EXPECT_EQ(s(*r, "cpf_cnpj"), QStringLiteral("11144477735"));
    EXPECT_EQ(documento->text(), QStringLiteral("11144477735")) << "edited without a mask";
    EXPECT_EQ(documento->displayText(), QStringLiteral("111.444.777-35"));
    set(*r, "uf", QStringLiteral("MG"));
    set(*r, "tipo", 0);
    // The two-letter name "JO" is refused by the record check at Save.
    EXPECT_EQ(falha([&] { r->Save(); }),
              QStringLiteral("Informe o nome do proprietário do veículo corretamente"));
    set(*r, "nome", QStringLiteral("JOSE"));
    r->Save();
    EXPECT_EQ(r->cdsDados->fieldByName(QStringLiteral("cpf_cnpj"))->displayText(),
              QStringLiteral("111.444.777-35"));
    ASSERT_TRUE(r->Find(r->GetUltimoCodigo()));
    EXPECT_EQ(r->cdsDados->fieldByName(QStringLiteral("tipo"))->asInteger(), 0)
        << "the owner type is stored";
    EXPECT_EQ(r->GetNome(), QStringLiteral("JOSE"));

    r->Edit();
    EXPECT_EQ(r->cdsDados->fieldByName(QStringLiteral("cpf_cnpj"))->text(),
              QStringLiteral("11144477735"))
        << "edited without a mask";
    // Wrong check digits (CNPJ ending 80 instead of 81, CPF ending 00 instead of 35) and a
    // 12-digit number are each refused with their own message when the text is set.
    for (const auto &[texto, mensagem] :
         {std::pair{"11.222.333/0001-80", "CNPJ inválido"},
          {"112223330001",
           "Nem CPF nem CNPJ: informe os 11 dígitos do CPF ou os 14 caracteres do CNPJ"},
          {"111.444.777-00", "CPF inválido"}}) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(falha([&] {
                      r->cdsDados->fieldByName(QStringLiteral("cpf_cnpj"))
                          ->setText(QString::fromLatin1(texto));
                  }),
                  QString::fromUtf8(mensagem));
    }
    r->cdsDados->fieldByName(QStringLiteral("cpf_cnpj"))
        ->setText(QStringLiteral("11.222.333/0001-81"));
    r->Save();
    EXPECT_EQ(r->cdsDados->fieldByName(QStringLiteral("cpf_cnpj"))->displayText(),
              QStringLiteral("11.222.333/0001-81"));
}

TEST_F(CadastrosMDFe, CondutorExigeNomeECpf)
{
    auto r = novo<TCondutorVeiculo>();
    r->Insert();
    // The mask's middle part 0 means the literals are not stored, which matches the digits-only
    // value.
    EXPECT_EQ(r->cdsDados->fieldByName(QStringLiteral("cpf"))->editMask(),
              QStringLiteral("999.999.999-99;0;_"));
    set(*r, "nome", QStringLiteral("MARIA"));
    // An empty CPF is caught only at Save. A CPF with bad check digits, however, is refused as
    // soon as it is set.
    EXPECT_EQ(falha([&] { r->Save(); }), QStringLiteral("CPF não informado"));
    EXPECT_EQ(falha([&] { set(*r, "cpf", QStringLiteral("12345678900")); }),
              QStringLiteral("CPF inválido"));
    r->cdsDados->fieldByName(QStringLiteral("cpf"))->setText(QStringLiteral("123.456.789-09"));
    EXPECT_EQ(s(*r, "cpf"), QStringLiteral("12345678909"));
    set(*r, "nome", QStringLiteral("MA"));
    // A two-letter driver name is refused at Save, as for owners.
    EXPECT_EQ(falha([&] { r->Save(); }),
              QStringLiteral("Informe o nome do condutor do veículo corretamente"));
    set(*r, "nome", QStringLiteral("MARIA"));
    EXPECT_NO_THROW(r->Save());
    // CheckExist is not implemented for drivers.
    EXPECT_EQ(falha([&] { r->CheckExist(1); }),
              QStringLiteral("Método não implementado TDataSetBizObj1.CheckExist"));
}

TEST_F(CadastrosMDFe, SeguradoraCompartilhadaNuncaRepeteCodigo)
{
    auto r = novo<TSeguradora>();
    auto nova = [&](const char *nome, const char *cnpj) {
        r->Insert();
        set(*r, "nome", QString::fromLatin1(nome));
        r->cdsDados->fieldByName(QStringLiteral("cnpj"))->setText(QString::fromLatin1(cnpj));
        r->Save();
        return r->GetUltimoCodigo();
    };
    const int primeira = nova("SEGURA MAIS", "04.086.814/0001-41");
    EXPECT_EQ(s(*r, "cnpj"), QStringLiteral("04086814000141"));
    EXPECT_EQ(r->cdsDados->fieldByName(QStringLiteral("cnpj"))->displayText(),
              QStringLiteral("04.086.814/0001-41"));
    // A CNPJ with letters is accepted and shown in uppercase.
    const int segunda = nova("SEGURA LETRAS", "12.abc.345/01de-35");
    EXPECT_EQ(r->cdsDados->fieldByName(QStringLiteral("cnpj"))->displayText(),
              QStringLiteral("12.ABC.345/01DE-35"));
    EXPECT_EQ(segunda, primeira + 1);

    // Another company, whose counter starts at nothing, sees the same
    // insurers and never gets a code already held.
    empresa(2);
    // Insurers are shared: company 2 finds company 1's insurer.
    ASSERT_TRUE(r->Find(primeira));
    EXPECT_EQ(s(*r, "nome"), QStringLiteral("SEGURA MAIS"));
    const int daOutra = nova("TERCEIRA SEGUROS", "11.222.333/0001-81");
    // Company 2's own counter has no value yet, but its first code still continues after the
    // highest code held, segunda + 1.
    EXPECT_EQ(daOutra, segunda + 1);
    empresa(1);
    // Back in company 1, the next code continues after company 2's code, not after company 1's
    // last one.
    EXPECT_EQ(nova("QUARTA SEGUROS", "11.222.333/0001-81"), daOutra + 1);

    // The manifest's insurer takes a CNPJ only.
    r->Insert();
    set(*r, "nome", QStringLiteral("QUINTA"));
    // Thirteen characters fail the CNPJ check, and an eleven-digit CPF is refused with an
    // insurer-specific message.
    for (const auto &[texto, mensagem] :
         {std::pair{"0408681400014", "CNPJ inválido"},
          {"123.456.789-09",
           "CNPJ da seguradora: este campo não aceita CPF; informe os 14 caracteres do CNPJ"}}) {
        SCOPED_TRACE(texto);
        try {
            r->cdsDados->fieldByName(QStringLiteral("cnpj"))->setText(QString::fromLatin1(texto));
            ADD_FAILURE() << "accepted";
        } catch (const uMyApplicationError::EValidationError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(mensagem));
        }
    }
    set(*r, "nome", QStringLiteral("QU"));
    // The Save error quotes the refused name.
    EXPECT_TRUE(falha([&] { r->Save(); })->contains(QStringLiteral("\"QU\"")));
    r->Cancel();
    // For insurers, FindAll throws this validation type instead of returning.
    EXPECT_THROW(r->FindAll(QString()), uMyApplicationError::EValidationError);
}

} // namespace
