// The manifest's own checks as plain functions: the state and CPF/CNPJ
// field validators and the whole-manifest check with its two questions.

#include "lib/core/uAppCore.h"
#include "src/shell/uValidacaoManifesto.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Every validator call in this file receives a field named "Campo" holding v, which may be a null
// QVariant.
TCampoValidado valor(const QVariant &v)
{
    return TCampoValidado::DoValor(QStringLiteral("Campo"), v);
}

// The message a check raises, or nullopt when it passes.
template<typename Check>
std::optional<QString> recusa(Check check)
{
    // Only EValidationError is turned into a message. Any other exception, such as the EAbort at
    // the end of this file, passes straight through, which is why that case uses EXPECT_THROW.
    try {
        check();
        return std::nullopt;
    } catch (const uAppCore::EValidationError &e) {
        return e.message();
    }
}

TEST(ValidadoresManifesto, UfPorPertencaExata)
{
    const struct
    {
        const char *uf;
        bool aceita;
    } casos[] = {
        {"SP", true},
        {"RJ", true},
        {"", true},
        // Fragments of the state list are no state.
        {"C,", false},
        {"P", false},
        {"SPR", false},
        {"XX", false},
        {"sp", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.uf);
        const auto r = recusa([&] { ValidateUF(valor(QString::fromLatin1(c.uf))); });
        if (c.aceita)
            EXPECT_FALSE(r) << r->toStdString();
        else
            EXPECT_EQ(r, QStringLiteral("UF inválida"));
    }
    EXPECT_FALSE(recusa([] { ValidateUF(valor(QVariant())); }));
}

// The kind of document is chosen by length once punctuation is removed: 11 characters means CPF,
// 14 means CNPJ, and anything else gets kNemCpfNemCnpj. "11.222.333/0001-810" strips to 15 and is
// neither, and "ABCDEFGHIJK" has 11 characters, so it goes to the CPF check and fails there. An
// empty input passes, but "../-" strips to nothing and is refused, so emptiness is judged before
// stripping.
TEST(ValidadoresManifesto, CpfCnpjPeloTamanhoSemPontuacao)
{
    const char *const kNemCpfNemCnpj
        = "Nem CPF nem CNPJ: informe os 11 dígitos do CPF ou os 14 caracteres do CNPJ";
    const struct
    {
        const char *nome;
        const char *documento;
        const char *mensagem; // null: accepted
    } casos[] = {
        {"cpf", "12345678909", nullptr},
        {"cpf pontuado", "123.456.789-09", nullptr},
        {"cpf errado", "12345678900", "CPF inválido"},
        {"cnpj", "11222333000181", nullptr},
        {"cnpj pontuado", "11.222.333/0001-81", nullptr},
        {"cnpj alfanumerico", "12.ABC.345/01DE-35", nullptr},
        {"cnpj errado", "11222333000180", "CNPJ inválido"},
        {"doze digitos", "112223330001", kNemCpfNemCnpj},
        {"so pontuacao", "../-", kNemCpfNemCnpj},
        {"letras", "ABC", kNemCpfNemCnpj},
        {"cnpj pontuado com um digito a mais", "11.222.333/0001-810", kNemCpfNemCnpj},
        {"onze letras", "ABCDEFGHIJK", "CPF inválido"},
        {"vazio", "", nullptr},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const auto r = recusa([&] { ValidateCpfCnpj(valor(QString::fromUtf8(c.documento))); });
        if (c.mensagem)
            EXPECT_EQ(r, QString::fromUtf8(c.mensagem));
        else
            EXPECT_FALSE(r) << r->toStdString();
    }
}

// A manifest that passes every check.
TDadosValidacaoManifesto completo()
{
    TDadosValidacaoManifesto d;
    d.serie = QStringLiteral("001");
    d.ufIni = QStringLiteral("SP");
    d.tipoEmitente = 2;
    d.tipoTransportador = 0;
    d.municipiosCarregamento = 1;
    d.ufFim = QStringLiteral("RJ");
    d.veiculoTipoCarroceria = QStringLiteral("02");
    d.veiculoTipoRodado = QStringLiteral("03");
    d.veiculoPlaca = QStringLiteral("ABC1D23");
    d.veiculoTara = 9500;
    d.veiculoUf = QStringLiteral("MG");
    d.codUnidadeMedida = QStringLiteral("01");
    d.veiculoPertenceEmpresa = QStringLiteral("F");
    d.propRntrc = QStringLiteral("87654321");
    d.propNome = QStringLiteral("JOSE");
    d.propUf = QStringLiteral("MG");
    d.propTipo = 1;
    d.vrTotalCarga = d.somaValorContabil = 1000000;
    d.pesoBrutoTotal = d.somaPesoBruto = 250000;
    return d;
}

// Any call records a test failure and answers false. It is passed where the totals match and no
// question should arise.
const TConfirmar naoPergunta = [](const QString &, const QString &) -> bool {
    ADD_FAILURE() << "unexpected question";
    return false;
};

// Each case starts from completo and breaks one field, in the order ValidarManifesto checks them,
// so the first failure it finds is the one expected.
TEST(ValidarManifesto, CadaFaltaDaSuaMensagemNaOrdem)
{
    using D = TDadosValidacaoManifesto;
    const struct
    {
        const char *mensagem;
        std::function<void(D &)> estragar;
    } casos[] = {
        {"A série não foi informada, verifique e tente novamente",
         [](D &d) {
             // A series of only spaces counts as missing, as does the owner name " " further down.
             d.serie = QStringLiteral("  ");
         }},
        {"A UF inicial não foi informada, verifique e tente novamente",
         [](D &d) {
             d.ufIni = QVariant();
         }},
        {"O tipo de emitente não foi informado, verifique e tente novamente",
         [](D &d) {
             d.tipoEmitente = QVariant();
         }},
        {"O tipo de transportador não foi informado, verifique e tente novamente",
         [](D &d) {
             d.tipoTransportador = QVariant();
         }},
        {"Não foi informado nenhum município de carregamento, verifique e tente novamente",
         [](D &d) {
             d.municipiosCarregamento = 0;
         }},
        {"A UF de descarregamento não foi informada, verifique e tente novamente",
         [](D &d) {
             d.ufFim = QString();
         }},
        {"O tipo de carroceria do veículo não foi informado, verifique e tente novamente",
         [](D &d) {
             d.veiculoTipoCarroceria = QVariant();
         }},
        {"O tipo de rodado do veículo não foi informado, verifique e tente novamente",
         [](D &d) {
             d.veiculoTipoRodado = QVariant();
         }},
        {"A placa do veículo não foi informada, verifique e tente novamente",
         [](D &d) {
             d.veiculoPlaca = QVariant();
         }},
        {"A tara do veículo não foi informada, verifique e tente novamente",
         [](D &d) {
             // A tare of 0 is refused with the same message as a null tare.
             d.veiculoTara = 0;
         }},
        {"A tara do veículo não foi informada, verifique e tente novamente",
         [](D &d) {
             d.veiculoTara = QVariant();
         }},
        {"A UF do veículo não foi informada, verifique e tente novamente",
         [](D &d) {
             d.veiculoUf = QVariant();
         }},
        {"O código da unidade de medida não foi informada, verifique e tente novamente",
         [](D &d) {
             d.codUnidadeMedida = QString();
         }},
        {"O código da unidade de medida não foi informada, verifique e tente novamente",
         [](D &d) {
             // "1" and "03" are refused like an empty code, so an unpadded value or another code
             // does not pass.
             d.codUnidadeMedida = QStringLiteral("1");
         }},
        {"O código da unidade de medida não foi informada, verifique e tente novamente",
         [](D &d) {
             d.codUnidadeMedida = QStringLiteral("03");
         }},
        {"O RNTRC do proprietário do veículo não foi informado, verifique e tente novamente",
         [](D &d) {
             d.propRntrc = QVariant();
         }},
        {"O Nome do proprietário do veículo não foi informado, verifique e tente novamente",
         [](D &d) {
             d.propNome = QStringLiteral(" ");
         }},
        {"A UF do proprietário do veículo não foi informada, verifique e tente novamente",
         [](D &d) {
             d.propUf = QVariant();
         }},
        {"O tipo do proprietário do veículo não foi informado, verifique e tente novamente",
         [](D &d) {
             d.propTipo = QVariant();
         }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.mensagem);
        D dados = completo();
        c.estragar(dados);
        EXPECT_EQ(recusa([&] { ValidarManifesto(dados, naoPergunta); }),
                  QString::fromUtf8(c.mensagem));
    }
    EXPECT_FALSE(recusa([] { ValidarManifesto(completo(), naoPergunta); }));

    // Two faults: the earlier check speaks.
    D dois = completo();
    // Two fields are broken, and only the message for the UF of unloading, which comes first, is
    // reported. The check stops at its first failure.
    dois.ufFim = QVariant();
    dois.veiculoPlaca = QVariant();
    EXPECT_EQ(
        recusa([&] { ValidarManifesto(dois, naoPergunta); }),
        QStringLiteral("A UF de descarregamento não foi informada, verifique e tente novamente"));
}

TEST(ValidarManifesto, VeiculoDaEmpresaDispensaOProprietario)
{
    TDadosValidacaoManifesto d = completo();
    d.veiculoPertenceEmpresa = QStringLiteral("T");
    // Chained assignment leaves all four owner fields null, and with "T" none of them is checked.
    d.propRntrc = d.propNome = d.propUf = d.propTipo = QVariant();
    EXPECT_FALSE(recusa([&] { ValidarManifesto(d, naoPergunta); }));
}

TEST(ValidarManifesto, TotaisDiferentesPerguntamENaoEncerraEmSilencio)
{
    struct Caso
    {
        const char *nome;
        qint64 valor, somaValor, peso, somaPeso; // times 10,000
        int perguntas;
    };
    // Amounts are in ten-thousandths. 10005 against 10000 differs by 0.0005 and 10010 by 0.001,
    // and neither asks; 10100 differs by 0.01 and asks. So the tolerance lies above 0.001 and no
    // higher than 0.01. A weight difference of 100, that is 0.01, also asks, and "os dois" breaks
    // both the value and the weight, giving two questions.
    const Caso casos[] = {
        {"meio milesimo nao pergunta", 10005, 10000, 0, 0, 0},
        {"um milesimo nao pergunta", 10010, 10000, 0, 0, 0},
        {"um centavo pergunta", 10100, 10000, 0, 0, 1},
        {"peso por um centesimo pergunta", 0, 0, 100, 0, 1},
        {"os dois perguntam", 100, 0, 0, 100, 2},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TDadosValidacaoManifesto d = completo();
        d.vrTotalCarga = c.valor;
        d.somaValorContabil = c.somaValor;
        d.pesoBrutoTotal = c.peso;
        d.somaPesoBruto = c.somaPeso;
        QStringList perguntas;
        // Answering true lets validation go on, so a second total can still raise its own
        // question.
        ValidarManifesto(d, [&](const QString &caption, const QString &text) {
            EXPECT_EQ(caption, QStringLiteral("Salvar MDF-e"));
            perguntas << text;
            return true;
        });
        EXPECT_EQ(perguntas.size(), c.perguntas);
    }

    TDadosValidacaoManifesto d = completo();
    // 20000 against a sum of 1000000 differs in value only, since the weights still match.
    // Declining that one question must throw EAbort rather than return quietly, and exactly that
    // question text is recorded.
    d.vrTotalCarga = 20000;
    QStringList perguntas;
    EXPECT_THROW(ValidarManifesto(d,
                                  [&](const QString &, const QString &text) {
                                      perguntas << text;
                                      return false;
                                  }),
                 EAbort);
    EXPECT_EQ(perguntas,
              QStringList{QStringLiteral("O valor total da carga difere da soma dos documentos "
                                         "vinculados. Deseja continuar mesmo assim?")});
}

} // namespace
