// ctest-labels: db gui
// The CPF, CNPJ and CPF/CNPJ fields of the registers, of the manifest's
// lists and of the driver-inclusion dialog, and the check they share: a
// value is empty or a valid document of the kinds the field holds, nothing
// else. A text of letters, of digits and letters, too short, too long, of
// punctuation only, or a document of the other kind in a field of one, is
// refused as the clerk types it, and the field keeps what it had.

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
#include <span>

using platform::db::ClientDataSet;
using platform::db::Field;

namespace {

// What a clerk types into a document field, and the message it gets from a
// field that holds a CPF only, from one that holds a CNPJ only and from one
// that holds either (null: accepted). The length without punctuation says
// what the text was taken for; a field of one kind refuses the other kind
// by its own name, "%1" here.
struct Texto
{
    const char *nome;
    const char *texto;
    const char *doCpf;
    const char *doCnpj;
    const char *doCpfOuCnpj;
};

const char *const kNemCpfNemCnpj
    = "Nem CPF nem CNPJ: informe os 11 dígitos do CPF ou os 14 caracteres do CNPJ";
const char *const kNaoAceitaCnpj = "%1: este campo não aceita CNPJ; informe os 11 dígitos do CPF";
const char *const kNaoAceitaCpf = "%1: este campo não aceita CPF; informe os 14 caracteres do CNPJ";

// The bad texts of a hurried clerk: refused by every field.
const Texto kTextosRuins[] = {
    {"letras", "abc", "CPF inválido", "CNPJ inválido", kNemCpfNemCnpj},
    {"onze letras", "abcdefghijk", "CPF inválido", kNaoAceitaCpf, "CPF inválido"},
    {"letras pontuadas como CPF", "ABC.DEF.GHI-JK", "CPF inválido", kNaoAceitaCpf, "CPF inválido"},
    {"digitos e letras", "5299822472A", "CPF inválido", kNaoAceitaCpf, "CPF inválido"},
    {"cpf errado", "52998224726", "CPF inválido", kNaoAceitaCpf, "CPF inválido"},
    {"cpf de digitos iguais", "11111111111", "CPF inválido", kNaoAceitaCpf, "CPF inválido"},
    {"curto", "5299822472", "CPF inválido", "CNPJ inválido", kNemCpfNemCnpj},
    {"longo", "529982247250", "CPF inválido", "CNPJ inválido", kNemCpfNemCnpj},
    // Its first fourteen characters are a valid CNPJ: never cut to the field's size.
    {"longo com cnpj no começo",
     "112223330001810",
     "CPF inválido",
     "CNPJ inválido",
     kNemCpfNemCnpj},
    {"cnpj pontuado com um digito a mais",
     "11.222.333/0001-810",
     "CPF inválido",
     "CNPJ inválido",
     kNemCpfNemCnpj},
    {"cnpj com letra no digito",
     "12ABC34501DE3Z",
     kNaoAceitaCnpj,
     "CNPJ inválido",
     "CNPJ inválido"},
    {"cnpj errado", "11222333000180", kNaoAceitaCnpj, "CNPJ inválido", "CNPJ inválido"},
    {"cnpj pontuado errado",
     "11.222.333/0001-80",
     kNaoAceitaCnpj,
     "CNPJ inválido",
     "CNPJ inválido"},
    {"so pontuacao", "..-", "CPF inválido", "CNPJ inválido", kNemCpfNemCnpj},
};

// Nothing, or a valid document: each field takes what is of its kind.
const Texto kDocumentos[] = {
    {"vazio", "", nullptr, nullptr, nullptr},
    {"brancos", "   ", nullptr, nullptr, nullptr},
    {"cpf", "52998224725", nullptr, kNaoAceitaCpf, nullptr},
    {"cpf pontuado", "529.982.247-25", nullptr, kNaoAceitaCpf, nullptr},
    {"cnpj pontuado", "11.222.333/0001-81", kNaoAceitaCnpj, nullptr, nullptr},
    {"cnpj alfanumerico", "12.abc.345/01de-35", kNaoAceitaCnpj, nullptr, nullptr},
};

const std::span<const Texto> kTodosOsTextos[] = {kTextosRuins, kDocumentos};

// The message a field of that kind and name gives the text; empty when it
// takes it.
QString recusaEsperada(const Texto &t, TDocumentoAceito aceito, const QString &campo)
{
    const char *m = aceito == TDocumentoAceito::Cpf    ? t.doCpf
                    : aceito == TDocumentoAceito::Cnpj ? t.doCnpj
                                                       : t.doCpfOuCnpj;
    const QString texto = m ? QString::fromUtf8(m) : QString();
    return texto.contains(QLatin1String("%1")) ? texto.arg(campo) : texto;
}

TEST(RecusaDoDocumento, CadaCampoSoVazioOuDocumentoValidoDoSeuTipo)
{
    const QString campo = QStringLiteral("Documento X");
    for (std::span<const Texto> tabela : kTodosOsTextos) {
        for (const Texto &t : tabela) {
            SCOPED_TRACE(t.nome);
            const QString texto = QString::fromUtf8(t.texto);
            for (TDocumentoAceito aceito :
                 {TDocumentoAceito::Cpf, TDocumentoAceito::Cnpj, TDocumentoAceito::CpfOuCnpj})
                EXPECT_EQ(RecusaDoDocumento(texto, aceito, campo),
                          recusaEsperada(t, aceito, campo));
        }
    }
    // Without a name the refusal of the other kind still reads whole.
    EXPECT_EQ(RecusaDoDocumento(QStringLiteral("52998224725"), TDocumentoAceito::Cnpj),
              QStringLiteral("Este campo não aceita CPF; informe os 14 caracteres do CNPJ"));
}

using testsupport::falha;

class CamposDeDocumento : public manifesto::ManifestoTest
{
};

// A document field made ready for typing: its record inserted (the lists
// of a new manifest with its road-modal row on a vehicle); the field, of the
// kind it holds and named as the clerk knows it.
struct Campo
{
    const char *nome;
    TDocumentoAceito aceito;
    const char *rotulo;
    std::function<Field *(CamposDeDocumento &)> abrir;
};

TEST_F(CamposDeDocumento, CadaCampoTomaSoOSeuTipoERecusadoGuardaOQueTinha)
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
    using A = TDocumentoAceito;
    const Campo campos[] = {
        {"condutores: cpf",
         A::Cpf,
         "CPF do condutor",
         cadastro([] { return TBizObj::New<TCondutorVeiculo>(nullptr); }, "cpf")},
        {"proprietários: cpf_cnpj",
         A::CpfOuCnpj,
         "",
         cadastro([] { return TBizObj::New<TProprietarioVeiculo>(nullptr); }, "cpf_cnpj")},
        {"seguradoras: cnpj",
         A::Cnpj,
         "CNPJ da seguradora",
         cadastro([] { return TBizObj::New<TSeguradora>(nullptr); }, "cnpj")},
        {"condutores do manifesto: cpf",
         A::Cpf,
         "CPF do condutor",
         manifesto(&M::cdsCondutorVeiculo, "cpf")},
        {"proprietário do veículo",
         A::CpfOuCnpj,
         "",
         manifesto(&M::cdsModalRodoviario, "prop_veiculo_cpf_cnpj")},
        {"proprietário do reboque",
         A::CpfOuCnpj,
         "",
         manifesto(&M::cdsRodoReboque, "prop_cpf_cnpj")},
        {"contratantes", A::CpfOuCnpj, "", manifesto(&M::cdsContratante, "cpf_cnpj")},
        {"CIOT", A::CpfOuCnpj, "", manifesto(&M::cdsCIOT, "cpf_cnpj")},
        {"autorizados", A::CpfOuCnpj, "", manifesto(&M::cdsAutDownload, "cpf_cnpj")},
        {"vale pedágio: fornecedor",
         A::Cnpj,
         "CNPJ Fornecedor",
         manifesto(&M::cdsValePedagio, "cnpj_fornecedor")},
        {"vale pedágio: pagador",
         A::CpfOuCnpj,
         "",
         manifesto(&M::cdsValePedagio, "cpf_cnpj_pagador")},
        {"seguro: responsável", A::CpfOuCnpj, "", manifesto(&M::cdsSeguro, "cpf_cnpj_responsavel")},
        {"seguro: seguradora",
         A::Cnpj,
         "CNPJ da seguradora",
         manifesto(&M::cdsSeguro, "cnpj_seguradora")},
    };
    for (const Campo &c : campos) {
        SCOPED_TRACE(c.nome);
        for (std::span<const Texto> tabela : kTodosOsTextos) {
            for (const Texto &t : tabela) {
                SCOPED_TRACE(t.nome);
                Field *campo = c.abrir(*this);
                ASSERT_NE(campo, nullptr);
                const QVariant antes = campo->value();
                const QString texto = QString::fromUtf8(t.texto);
                const QString recusa = recusaEsperada(t, c.aceito, QString::fromUtf8(c.rotulo));
                // As the bound edit writes what was typed.
                const std::optional<QString> falhou = falha([&] { campo->setText(texto); });
                if (recusa.isEmpty()) {
                    EXPECT_EQ(falhou, std::nullopt);
                    EXPECT_EQ(campo->asString(), DocumentoSemPontuacao(texto));
                } else {
                    EXPECT_EQ(falhou, recusa);
                    EXPECT_EQ(campo->value(), antes) << "the field keeps what it had";
                }
                dono.reset();
            }
        }
    }
}

TEST_F(CamposDeDocumento, InclusaoDeCondutorRecusaOCpfRuimAoSairDoCampo)
{
    auto dialogo = TfrmDlgGeneric::Create<TfrmDlgIncCondutor>();
    for (const Texto &t : kTextosRuins) {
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
