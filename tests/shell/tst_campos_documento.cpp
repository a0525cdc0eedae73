// ctest-labels: db gui
// The CPF and CPF/CNPJ fields of the registers, of the manifest's lists and
// of the driver-inclusion dialog, and the check they share: a value is
// empty, a valid CPF or a valid CNPJ, nothing else. A text of letters, of
// digits and letters, too short, too long or of punctuation only is refused
// as the clerk types it, and the field keeps what it had.

#include "lib/core/uAppCore.h"
#include "lib/core/uTypes.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "src/controls/CustomEdit.h"
#include "src/registers/dmCondutorVeiculo.h"
#include "src/registers/dmProprietarioVeiculo.h"
#include "src/registers/dmSeguradora.h"
#include "src/registers/uCamposMDFe.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "src/shell/fmDlgIncCondutor.h"
#include "tests/support/manifesto/ManifestoFixture.h"
#include "tests/support/services/Falha.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using platform::db::ClientDataSet;
using platform::db::Field;

namespace {

// The bad texts of a hurried clerk, and the message each gets from a field
// that holds a CPF only and from one that holds a CPF or a CNPJ (there the
// length without punctuation says what the text was taken for).
struct TextoRuim
{
    const char *nome;
    const char *texto;
    const char *doCpfOuCnpj;
};

const char *const kNemCpfNemCnpj
    = "Nem CPF nem CNPJ: informe os 11 dígitos do CPF ou os 14 caracteres do CNPJ";

const TextoRuim kTextosRuins[] = {
    {"letras", "abc", kNemCpfNemCnpj},
    {"onze letras", "abcdefghijk", "CPF inválido"},
    {"letras pontuadas como CPF", "ABC.DEF.GHI-JK", "CPF inválido"},
    {"digitos e letras", "5299822472A", "CPF inválido"},
    {"curto", "5299822472", kNemCpfNemCnpj},
    {"longo", "529982247250", kNemCpfNemCnpj},
    // Its first fourteen characters are a valid CNPJ: never cut to the field's size.
    {"longo com cnpj no começo", "112223330001810", kNemCpfNemCnpj},
    {"cnpj pontuado com um digito a mais", "11.222.333/0001-810", kNemCpfNemCnpj},
    {"cnpj com letra no digito", "12ABC34501DE3Z", "CNPJ inválido"},
    {"cnpj pontuado errado", "11.222.333/0001-80", "CNPJ inválido"},
    {"so pontuacao", "..-", kNemCpfNemCnpj},
};

TEST(RecusaDoDocumento, SoVazioCpfOuCnpjValidos)
{
    struct Caso
    {
        const char *texto;
        const char *doCpf; // null: accepted
        const char *doCpfOuCnpj;
    };
    const Caso casos[] = {
        {"", nullptr, nullptr},
        {"   ", nullptr, nullptr},
        {"52998224725", nullptr, nullptr},
        {"529.982.247-25", nullptr, nullptr},
        {"11.222.333/0001-81", "CPF inválido", nullptr},
        {"12.abc.345/01de-35", "CPF inválido", nullptr},
        {"52998224726", "CPF inválido", "CPF inválido"},
        {"11111111111", "CPF inválido", "CPF inválido"},
        {"11222333000180", "CPF inválido", "CNPJ inválido"},
    };
    const auto mensagem = [](const char *texto) {
        return texto ? QString::fromUtf8(texto) : QString();
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        const QString texto = QString::fromUtf8(c.texto);
        EXPECT_EQ(RecusaDoDocumento(texto, TDocumentoAceito::Cpf), mensagem(c.doCpf));
        EXPECT_EQ(RecusaDoDocumento(texto, TDocumentoAceito::CpfOuCnpj), mensagem(c.doCpfOuCnpj));
    }
    for (const TextoRuim &t : kTextosRuins) {
        SCOPED_TRACE(t.nome);
        const QString texto = QString::fromUtf8(t.texto);
        EXPECT_EQ(RecusaDoDocumento(texto, TDocumentoAceito::Cpf), QStringLiteral("CPF inválido"));
        EXPECT_EQ(RecusaDoDocumento(texto, TDocumentoAceito::CpfOuCnpj),
                  QString::fromUtf8(t.doCpfOuCnpj));
    }
}

using testsupport::falha;

class CamposDeDocumento : public manifesto::ManifestoTest
{
};

// A document field made ready for typing: its record inserted (the lists
// of a new manifest with its road-modal row on a vehicle); the field.
struct Campo
{
    const char *nome;
    bool soCpf;
    std::function<Field *(CamposDeDocumento &)> abrir;
};

TEST_F(CamposDeDocumento, TextoRuimERecusadoEOCampoGuardaOQueTinha)
{
    std::shared_ptr<TBizObj> dono;
    auto cadastro = [&dono](auto criar, const char *campo) {
        return [&dono, criar, campo](CamposDeDocumento &) {
            auto r = criar();
            dono = r;
            r->Insert();
            return r->cdsDados->fieldByName(QLatin1String(campo));
        };
    };
    auto manifesto = [&dono](ClientDataSet *const TManifestoDocFiscal::*lista, const char *campo) {
        return [&dono, lista, campo](CamposDeDocumento &) {
            auto dm = CamposDeDocumento::modulo();
            dono = dm;
            dm->Insert();
            dm->cdsModalRodoviario->append();
            dm->cdsModalRodoviario->fieldByName(QStringLiteral("veiculo_placa"))
                ->setValue(manifesto::kPlacaTerceiro);
            dm->cdsModalRodoviario->post();
            ClientDataSet *ds = dm.get()->*lista;
            if (ds == dm->cdsModalRodoviario)
                ds->edit();
            else
                ds->append();
            return ds->fieldByName(QLatin1String(campo));
        };
    };
    using M = TManifestoDocFiscal;
    const Campo campos[] = {
        {"condutores: cpf",
         true,
         cadastro([] { return TBizObj::New<TCondutorVeiculo>(nullptr); }, "cpf")},
        {"proprietários: cpf_cnpj",
         false,
         cadastro([] { return TBizObj::New<TProprietarioVeiculo>(nullptr); }, "cpf_cnpj")},
        {"seguradoras: cnpj",
         false,
         cadastro([] { return TBizObj::New<TSeguradora>(nullptr); }, "cnpj")},
        {"condutores do manifesto: cpf", true, manifesto(&M::cdsCondutorVeiculo, "cpf")},
        {"proprietário do veículo",
         false,
         manifesto(&M::cdsModalRodoviario, "prop_veiculo_cpf_cnpj")},
        {"proprietário do reboque", false, manifesto(&M::cdsRodoReboque, "prop_cpf_cnpj")},
        {"contratantes", false, manifesto(&M::cdsContratante, "cpf_cnpj")},
        {"CIOT", false, manifesto(&M::cdsCIOT, "cpf_cnpj")},
        {"autorizados", false, manifesto(&M::cdsAutDownload, "cpf_cnpj")},
        {"vale pedágio: fornecedor", false, manifesto(&M::cdsValePedagio, "cnpj_fornecedor")},
        {"vale pedágio: pagador", false, manifesto(&M::cdsValePedagio, "cpf_cnpj_pagador")},
        {"seguro: responsável", false, manifesto(&M::cdsSeguro, "cpf_cnpj_responsavel")},
        {"seguro: seguradora", false, manifesto(&M::cdsSeguro, "cnpj_seguradora")},
    };
    for (const Campo &c : campos) {
        SCOPED_TRACE(c.nome);
        for (const TextoRuim &t : kTextosRuins) {
            SCOPED_TRACE(t.nome);
            Field *campo = c.abrir(*this);
            ASSERT_NE(campo, nullptr);
            const QVariant antes = campo->value();
            // As the bound edit writes what was typed.
            EXPECT_EQ(falha([&] { campo->setText(QString::fromUtf8(t.texto)); }),
                      c.soCpf ? QStringLiteral("CPF inválido") : QString::fromUtf8(t.doCpfOuCnpj));
            EXPECT_EQ(campo->value(), antes) << "the field keeps what it had";
            dono.reset();
        }
    }
}

TEST_F(CamposDeDocumento, InclusaoDeCondutorRecusaOCpfRuimAoSairDoCampo)
{
    auto dialogo = TfrmDlgGeneric::Create<TfrmDlgIncCondutor>();
    for (const TextoRuim &t : kTextosRuins) {
        SCOPED_TRACE(t.nome);
        dialogo->edtCPF->setText(QString::fromUtf8(t.texto));
        EXPECT_EQ(falha([&] { dialogo->edtCPFExit(); }),
                  QStringLiteral("O CPF informado é inválido"));
        dialogo->SetChave(QStringLiteral("35240312345678000195580010000000011000000016"));
        dialogo->edtNome->setText(QStringLiteral("JOSE TESTE"));
        EXPECT_EQ(falha([&] { dialogo->btnOkClick(); }),
                  QStringLiteral("O CPF do condutor é inválido"));
    }
}

TEST_F(CamposDeDocumento, InclusaoDeCondutorMostraOCpfValidoSobASuaMascara)
{
    auto dialogo = TfrmDlgGeneric::Create<TfrmDlgIncCondutor>();
    for (const char *digitado : {"11144477735", "111.444.777-35", " 111444777-35 "}) {
        SCOPED_TRACE(digitado);
        dialogo->edtCPF->setText(QString::fromLatin1(digitado));
        dialogo->edtCPFExit();
        EXPECT_EQ(dialogo->edtCPF->text(), QStringLiteral("111.444.777-35"));
    }
}

} // namespace
