// The emission form's availability table, headless: what is offered for
// each state, key and unsaved edit, and the 24-hour cancellation window at
// its edges.

#include "src/shell/uEmiManifestoRegras.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

const QDateTime kEmissao(QDate(2024, 3, 9), QTime(10, 15, 30));
const QString kChave = QStringLiteral("33240312345678000199580010000000011000000017");

struct CasoAcoes
{
    const char *nome;
    TSituacaoManifesto situacao;
    TAcoesManifesto esperado;
};

TSituacaoManifesto situacao(const QString &status, const QString &chave, bool pendente = false,
                            bool ocupado = false)
{
    TSituacaoManifesto s;
    s.aberto = true;
    s.vazio = false;
    s.status = status;
    s.chave = chave;
    s.pendente = pendente;
    s.ocupado = ocupado;
    s.dhEmissao = kEmissao;
    return s;
}

TAcoesManifesto acoes(bool enviar, bool encerrar, bool cancelar, bool excluir)
{
    TAcoesManifesto a;
    a.Enviar = enviar;
    a.Encerrar = encerrar;
    a.IncCondutor = encerrar;
    a.Cancelar = cancelar;
    a.ExcluirPermitido = excluir;
    return a;
}

class AcoesPorSituacao : public ::testing::TestWithParam<CasoAcoes>
{};

// One hour after the emission: inside the cancellation window.
TEST_P(AcoesPorSituacao, OfereceOQueATabelaDiz)
{
    const CasoAcoes &caso = GetParam();
    const TAcoesManifesto a = AcoesDoManifesto(caso.situacao, kEmissao.addSecs(3600));
    EXPECT_EQ(a.Enviar, caso.esperado.Enviar);
    EXPECT_EQ(a.Encerrar, caso.esperado.Encerrar);
    EXPECT_EQ(a.IncCondutor, caso.esperado.IncCondutor);
    EXPECT_EQ(a.Cancelar, caso.esperado.Cancelar);
    EXPECT_EQ(a.ExcluirPermitido, caso.esperado.ExcluirPermitido);
}

TSituacaoManifesto fechado()
{
    TSituacaoManifesto s = situacao(QStringLiteral("A"), QString());
    s.aberto = false;
    return s;
}

TSituacaoManifesto vazio()
{
    TSituacaoManifesto s = situacao(QStringLiteral("A"), QString());
    s.vazio = true;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Tabela,
    AcoesPorSituacao,
    ::testing::Values(
        // Sending: an open manifest without a key.
        CasoAcoes{"AbertoSemChave", situacao("A", ""), acoes(true, false, false, true)},
        CasoAcoes{"AbertoChaveEmBranco", situacao("A", "   "), acoes(true, false, false, true)},
        CasoAcoes{"AbertoComChave", situacao("A", kChave), acoes(false, false, false, true)},
        CasoAcoes{"StatusComEspacos", situacao(" A ", ""), acoes(true, false, false, true)},
        // Closing and a driver: issued or contingency, with a key.
        CasoAcoes{"EmitidoComChave", situacao("E", kChave), acoes(false, true, true, false)},
        CasoAcoes{"ContingenciaComChave", situacao("X", kChave), acoes(false, true, true, false)},
        // Cancelling needs no key, only the status and the window.
        CasoAcoes{"EmitidoSemChave", situacao("E", ""), acoes(false, false, true, false)},
        // The authority's ends of the road offer nothing.
        CasoAcoes{"Cancelado", situacao("C", kChave), acoes(false, false, false, false)},
        CasoAcoes{"Encerrado", situacao("F", kChave), acoes(false, false, false, false)},
        CasoAcoes{"StatusMinusculo", situacao("e", kChave), acoes(false, false, false, false)},
        // Unsaved edits or a running operation: no event, deletion as its status says.
        CasoAcoes{"AbertoComEdicao", situacao("A", "", true), acoes(false, false, false, true)},
        CasoAcoes{"EmitidoComEdicao", situacao("E", kChave, true), acoes(false, false, false, false)},
        CasoAcoes{"EmitidoOcupado", situacao("E", kChave, false, true), acoes(false, false, false, false)},
        CasoAcoes{"AbertoOcupado", situacao("A", "", false, true), acoes(false, false, false, true)},
        // Nothing shown.
        CasoAcoes{"DadosFechados", fechado(), acoes(false, false, false, false)},
        CasoAcoes{"NenhumManifesto", vazio(), acoes(false, false, false, false)}),
    [](const ::testing::TestParamInfo<CasoAcoes> &info) { return std::string(info.param.nome); });

// "Fewer than 24 whole hours between the emission and now."
TEST(PrazoDeCancelamento, VinteEQuatroHorasInteirasEncerramOPrazo)
{
    const QDateTime fimDeMes(QDate(2024, 3, 31), QTime(23, 0));
    const struct
    {
        const char *nome;
        QDateTime emissao;
        QDateTime agora;
        bool dentro;
    } casos[] = {
        {"no instante da emissão", kEmissao, kEmissao, true},
        {"uma hora depois", kEmissao, kEmissao.addSecs(3600), true},
        {"23:59:59 depois", kEmissao, kEmissao.addSecs(24 * 3600 - 1), true},
        {"23:59:59.999 depois", kEmissao, kEmissao.addMSecs(24 * 3600 * 1000LL - 1), true},
        {"24:00:00 depois", kEmissao, kEmissao.addSecs(24 * 3600), false},
        {"24:00:01 depois", kEmissao, kEmissao.addSecs(24 * 3600 + 1), false},
        {"dias depois", kEmissao, kEmissao.addDays(3), false},
        // Another station's clock a little ahead: still the same day's manifest.
        {"um minuto antes da emissão", kEmissao, kEmissao.addSecs(-60), true},
        // Across midnight and a month's end the count is of real hours.
        {"virada do mês, 23 horas", fimDeMes, fimDeMes.addSecs(23 * 3600), true},
        {"virada do mês, 24 horas", fimDeMes, fimDeMes.addSecs(24 * 3600), false},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QDateTime &emissao = caso.emissao;
        EXPECT_EQ(DentroDoPrazoDeCancelamento(emissao, caso.agora), caso.dentro);
        TSituacaoManifesto s = situacao(QStringLiteral("E"), kChave);
        s.dhEmissao = emissao;
        EXPECT_EQ(AcoesDoManifesto(s, caso.agora).Cancelar, caso.dentro);
        // Closing and adding a driver know no window.
        EXPECT_TRUE(AcoesDoManifesto(s, caso.agora).Encerrar);
    }
    // Never issued, or no clock: no cancellation.
    EXPECT_FALSE(DentroDoPrazoDeCancelamento(QDateTime(), kEmissao));
    EXPECT_FALSE(DentroDoPrazoDeCancelamento(kEmissao, QDateTime()));
}

} // namespace
