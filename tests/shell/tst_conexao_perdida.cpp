// ctest-labels: db gui
// The emission form on a Firebird server that restarts under it: a save
// tells the clerk in Portuguese and keeps what was typed, whatever moment of
// the save met the loss, so that the next Gravar stores all of it; a send
// authorised just before the loss keeps the authorisation message (protocol
// and kept reply), and the next action works without restarting the
// program. The server is the test's own, on a free loopback port; the
// shared server of the test run is not touched.

#include "lib/core/uPermissoes.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "platform/fiscalcom/SoapClient.h"
#include "src/controls/CustomEdit.h"
#include "src/data/dmConnection.h"
#include "src/data/dmUsuarios.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "src/shell/fmEmiManifestoDocFiscal.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/db/FirebirdServerProcess.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/manifesto/ManifestoFixture.h"
#include "tests/support/mdfedoc/MDFeSamples.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QRegularExpression>
#include <QToolButton>

using namespace manifesto;
using platform::db::DbError;
using testsupport::db::FirebirdServerProcess;

namespace {

class ConexaoPerdidaNaEmissao : public ManifestoTest
{
public:
    static void SetUpTestSuite()
    {
        ManifestoTest::SetUpTestSuite();
        s_server = new FirebirdServerProcess;
        s_administrado.clear();
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
        ManifestoTest::TearDownTestSuite();
    }

protected:
    void SetUp() override
    {
        ManifestoTest::SetUp();
        // From here on the database file is the server's alone: the
        // process-wide connection reaches it through the server, and this
        // process's embedded engine lets go of it first.
        connection().Close();
        m_noServidor = true;
        if (!s_server->start())
            MDFE_SKIP_OR_FAIL_IN_CI() << s_server->whyNot().toStdString();
        // The suite's database on the server, as the administrator sets a
        // database the program made there: once, the server keeps it.
        if (s_administrado != db().path()) {
            const QString porQueNao = s_server->administer(QStringLiteral("grant"), db().path());
            ASSERT_TRUE(porQueNao.isEmpty()) << porQueNao.toStdString();
            s_administrado = db().path();
        }
        connection().SetDatabaseName(s_server->databaseName(db().path()));
        connection().Open();

        m_usuarios = TBizObj::New<TUsuarios>(nullptr);
        m_usuarios->SetCarregarPermissoes(false);
        TPermissoes &p = m_usuarios->Permissoes();
        for (const char *chave : {"MDFE", "ENVIAR_MDFE"})
            p.Add(std::make_shared<TPermissao>(
                QLatin1String(chave), TPermissao::TodasAsFlags(), QString()));
        m_usuariosAntes = SetUsuarios(m_usuarios.get());
        TfrmEmiManifestoDocFiscal::SetPastaCopia(m_pastaCopia.path());
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1040, 900);
        testsupport::gui::showActive(m_area.get());
        form = TfrmToolBarForm::Create<TfrmEmiManifestoDocFiscal>(m_area.get());
        form->showMaximized();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        m_area.reset();
        TfrmEmiManifestoDocFiscal::SetPastaCopia({});
        if (m_usuarios) {
            SetUsuarios(m_usuariosAntes);
            m_usuarios.reset();
        }
        if (m_noServidor) {
            try {
                connection().Close();
            } catch (...) {
            }
            s_server->stop();
            connection().SetDatabaseName(QStringLiteral("embedded:") + db().path());
            connection().Database1->setParams(TConnection::DatabaseParams());
            connection().Open();
        }
        ManifestoTest::TearDown();
    }

    TManifestoDocFiscal &dm() { return form->Modulo(); }
    QString ultimoErro() const
    {
        return ui->messageBoxes().isEmpty() ? QString() : ui->messageBoxes().last().text;
    }
    void clicar(QToolButton *botao)
    {
        form->ClicarBotao(botao);
        QApplication::processEvents();
    }
    // A column of the manifest row, read through the server (the file is
    // not to be opened by this process's engine meanwhile).
    static QVariant colunaNoServidor(int rowId, const char *coluna)
    {
        IConnectionSessionPtr sessao = connection().NewSession(QString());
        sessao->StartTransaction();
        IConsultaPtr q = sessao->NewConsulta();
        q->GetSQL().SetText(QStringLiteral("select %1 from mdfe where row_id = :row_id")
                                .arg(QLatin1String(coluna)));
        q->ParamByName(QStringLiteral("row_id")).setAsInteger(rowId);
        q->Open();
        const QVariant valor = q->IsEmpty() ? QVariant() : q->Fields().at(0)->value();
        sessao->Commit();
        return valor;
    }

    static inline FirebirdServerProcess *s_server = nullptr;
    static inline QString s_administrado;
    TfrmEmiManifestoDocFiscal *form = nullptr;
    bool m_noServidor = false;

private:
    std::shared_ptr<TUsuarios> m_usuarios;
    TUsuarios *m_usuariosAntes = nullptr;
    std::unique_ptr<QMdiArea> m_area;
    QTemporaryDir m_pastaCopia;
};

const QString kConexaoPerdida
    = QStringLiteral("A conexão com o servidor de banco de dados foi perdida");

TEST_F(ConexaoPerdidaNaEmissao, GravarNaQuedaAvisaEmPortuguesGuardaODigitadoEGravaEmSeguida)
{
    const int rowId = novoManifesto(9701);
    ASSERT_TRUE(dm().Find(rowId));
    form->UpdateActions();
    const QString digitado = QStringLiteral("DIGITADO ANTES DA QUEDA");
    dm().Edit();
    dm().cdsDados->fieldByName(QStringLiteral("observacoes"))->setValue(digitado);

    ASSERT_TRUE(s_server->restart()) << s_server->whyNot().toStdString();
    clicar(form->tbSalvar);

    EXPECT_TRUE(ultimoErro().startsWith(kConexaoPerdida)) << ultimoErro().toStdString();
    EXPECT_FALSE(ultimoErro().contains(QStringLiteral("Error reading")));
    EXPECT_FALSE(ultimoErro().contains(QStringLiteral("Error writing")));
    EXPECT_EQ(dm().cdsDados->fieldByName(QStringLiteral("observacoes"))->asString(), digitado)
        << "what the clerk typed stays in the form";

    // The next action: saved on a new connection, the program still running.
    ui->clearRecord();
    clicar(form->tbSalvar);
    EXPECT_EQ(ultimoErro(), QString());
    EXPECT_EQ(colunaNoServidor(rowId, "observacoes").toString(), digitado);
    EXPECT_EQ(dm().cdsDados->state(), platform::db::DataSetState::Browse);
}

TEST_F(ConexaoPerdidaNaEmissao, EnvioAutorizadoNaQuedaMantemAAutorizacaoEAProximaAcaoFunciona)
{
    const int rowId = novoManifesto(9702);
    ASSERT_TRUE(dm().Find(rowId));
    form->UpdateActions();
    ASSERT_TRUE(form->actEnviar->isEnabled());

    // The server goes away while the authority has the manifest (it comes
    // back once the send is over): the reply comes back to a connection
    // that is gone. Stopping is quick, so the transfer does not wait on it.
    bool parado = false;
    const platform::fiscalcom::TransferPoll anterior
        = platform::fiscalcom::setTransferPoll([&]() -> std::optional<QString> {
              if (!parado) {
                  parado = true;
                  s_server->stop();
              }
              return std::nullopt;
          });
    clicar(form->btnEnviar);
    platform::fiscalcom::setTransferPoll(anterior);
    ASSERT_TRUE(parado);
    ASSERT_TRUE(s_server->start()) << s_server->whyNot().toStdString();

    // The authority holds it as authorised; the clerk is told so, with the
    // protocol and the kept reply, not the failed rollback's words.
    QString enviado;
    QStringList servicos;
    for (const authority::ReceivedRequest &pedido : server().requests()) {
        servicos << pedido.service;
        if (pedido.service == authority::service::RecepcaoSinc)
            enviado = QString::fromUtf8(pedido.message);
    }
    const QRegularExpressionMatch id
        = QRegularExpression(QStringLiteral("Id=\"MDFe(\\d{44})\"")).match(enviado);
    ASSERT_TRUE(id.hasMatch()) << servicos.join(' ').toStdString() << ": "
                               << ultimoErro().toStdString();
    const std::optional<authority::ManifestRecord> registro = server().manifest(id.captured(1));
    ASSERT_TRUE(registro);
    const QString erro = ultimoErro();
    EXPECT_TRUE(erro.startsWith(QStringLiteral("O MDF-e foi autorizado pela SEFAZ com o protocolo ")
                                + registro->protocol))
        << erro.toStdString();
    EXPECT_TRUE(erro.contains(kConexaoPerdida)) << erro.toStdString();
    const QRegularExpressionMatch arquivo
        = QRegularExpression(QStringLiteral("guardado em: (.+)$")).match(erro);
    ASSERT_TRUE(arquivo.hasMatch()) << erro.toStdString();
    EXPECT_TRUE(QFile::exists(arquivo.captured(1).trimmed()));
    EXPECT_FALSE(erro.contains(QStringLiteral("Error reading")));
    EXPECT_FALSE(erro.contains(QStringLiteral("Error writing")));
    EXPECT_EQ(ui->messageBoxes().size(), 1);

    // The next action works without a restart: the manifest is read again
    // and shown, as the database holds it.
    ui->clearRecord();
    QApplication::processEvents();
    form->edtNumDoc->setFocus();
    form->edtNumDoc->setText(colunaNoServidor(rowId, "documento").toString());
    form->edtSerie->setText(QStringLiteral("1"));
    form->Controle(QStringLiteral("edtDataHoraInicioViagem"))->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(ultimoErro(), QString());
    EXPECT_EQ(dm().GetRowId(), rowId);
    EXPECT_TRUE(connection().Database1->isConnected());
}

// When the server restarts during the first Gravar: before it (the first
// statement meets the loss), between two rows of the apply, or after the
// whole tree was written and before the commit. Or between two rows, where
// another window's reading meets the loss and connects again before the
// apply goes on (the status window lets queued work run meanwhile).
enum class Queda {
    AntesDeGravar,
    DepoisDoManifesto,
    DepoisDoDocumento,
    AntesDeEfetivar,
    ReconectadaPorOutraLeitura,
};

struct CasoQueda
{
    Queda queda;
    const char *nome;
};

class GravarNaQueda : public ConexaoPerdidaNaEmissao
{
protected:
    // Arranges the restart of the server at the moment of the first Gravar;
    // the hooks go once the first Gravar is over.
    class Reinicio
    {
    public:
        Reinicio(GravarNaQueda &teste, Queda queda)
            : m_provedor(*teste.dm().dspDados)
            , m_depoisDoApply(m_provedor.afterApplyUpdates)
        {
            platform::db::DataSet *alvo = nullptr;
            switch (queda) {
            case Queda::AntesDeGravar:
                reiniciar();
                break;
            case Queda::DepoisDoManifesto:
                alvo = teste.dm().qryDados;
                break;
            case Queda::ReconectadaPorOutraLeitura:
                alvo = teste.dm().qryDados;
                m_outraLeitura = true;
                break;
            case Queda::DepoisDoDocumento:
                alvo = teste.dm().qryDocVinculado;
                break;
            case Queda::AntesDeEfetivar:
                m_provedor.afterApplyUpdates = [this](platform::db::DataSetProvider &p) {
                    if (m_depoisDoApply)
                        m_depoisDoApply(p);
                    reiniciar();
                };
                break;
            }
            if (alvo)
                m_provedor.afterUpdateRecord = [this, alvo](platform::db::DataSetProvider &,
                                                            platform::db::DataSet *source,
                                                            platform::db::ClientDataSet &,
                                                            platform::db::UpdateKind) {
                    if (source == alvo)
                        reiniciar();
                };
        }
        ~Reinicio()
        {
            m_provedor.afterUpdateRecord = nullptr;
            m_provedor.afterApplyUpdates = m_depoisDoApply;
        }
        bool feito() const { return m_feito; }

    private:
        void reiniciar()
        {
            if (m_feito)
                return;
            m_feito = true;
            EXPECT_TRUE(s_server->restart()) << s_server->whyNot().toStdString();
            if (!m_outraLeitura)
                return;
            try {
                colunaNoServidor(-1, "row_id");
                ADD_FAILURE() << "the loss went unnoticed";
            } catch (const DbError &e) {
                EXPECT_TRUE(e.connectionLost()) << e.what();
            }
            colunaNoServidor(-1, "row_id");
        }

        platform::db::DataSetProvider &m_provedor;
        platform::db::DataSetProvider::Notify m_depoisDoApply;
        bool m_feito = false;
        bool m_outraLeitura = false;
    };

    // A number read through the server; one parameter, :p.
    static int numeroNoServidor(const QString &sql, const QVariant &valor)
    {
        IConnectionSessionPtr sessao = connection().NewSession(QString());
        sessao->StartTransaction();
        IConsultaPtr q = sessao->NewConsulta();
        q->GetSQL().SetText(sql);
        q->ParamByName(QStringLiteral("p")).setValue(valor);
        q->Open();
        const int n = q->Fields().at(0)->asInteger();
        sessao->Commit();
        return n;
    }

    // The first Gravar meets the restart: the clerk is told the connection
    // was lost, in Portuguese.
    void primeiroGravar(Queda queda)
    {
        {
            Reinicio reinicio(*this, queda);
            clicar(form->tbSalvar);
            ASSERT_TRUE(reinicio.feito());
        }
        EXPECT_TRUE(ultimoErro().startsWith(kConexaoPerdida)) << ultimoErro().toStdString();
        ui->clearRecord();
    }
};

class GravarNovoNaQueda : public GravarNaQueda, public ::testing::WithParamInterface<CasoQueda>
{
protected:
    // A new manifest as the clerk composes it in the form: loading and
    // unloading municipalities, one NF-e with a transport unit (which gets
    // its seal row), the road modal with a driver.
    void compor(const QString &chaveNFe)
    {
        clicar(form->tbIncluir);
        ASSERT_EQ(dm().cdsDados->state(), platform::db::DataSetState::Insert);
        auto set = [](platform::db::DataSet *ds, const char *campo, const QVariant &valor) {
            ds->fieldByName(QLatin1String(campo))->setValue(valor);
        };
        set(dm().cdsDados, "uf_fim", QStringLiteral("RJ"));
        dm().AddLoadingMunicipality(QStringLiteral("3550308"));
        dm().AddUnloadingMunicipality(QStringLiteral("3304557"));
        dm().cdsDocVinculado->append();
        set(dm().cdsDocVinculado, "chave_acesso", chaveNFe);
        dm().cdsDocVinculado->post();
        dm().cdsUnidadeTransp->append();
        set(dm().cdsUnidadeTransp, "cod_identificacao", QStringLiteral("CARRETA-1"));
        set(dm().cdsUnidadeTransp, "qtde_rateada", 12);
        dm().cdsUnidadeTransp->post();
        ASSERT_EQ(dm().cdsLacreUnidadeTransp->recordCount(), 1);
        dm().cdsModalRodoviario->append();
        set(dm().cdsModalRodoviario, "rntrc", QStringLiteral("12345678"));
        set(dm().cdsModalRodoviario, "veiculo_placa", kPlacaTerceiro);
        dm().cdsModalRodoviario->post();
        dm().cdsCondutorVeiculo->append();
        set(dm().cdsCondutorVeiculo, "cpf", kCpfCondutor);
        dm().cdsCondutorVeiculo->post();
    }
};

TEST_P(GravarNovoNaQueda, OSegundoGravarGuardaOManifestoComTodosOsDetalhes)
{
    const QString chaveNFe = mdfedoc::sampleKey(55, 9800 + int(GetParam().queda));
    ASSERT_NO_FATAL_FAILURE(compor(chaveNFe));
    const int ultimoNumero = numeroNoServidor(
        QStringLiteral("select coalesce(max(cast(documento as integer)), 0) from mdfe "
                       "where serie = :p"),
        QStringLiteral("001"));

    ASSERT_NO_FATAL_FAILURE(primeiroGravar(GetParam().queda));
    const QString naChave
        = QStringLiteral("select count(*) from mdfe_doc_vinculado where chave_acesso = :p");
    EXPECT_EQ(numeroNoServidor(naChave, chaveNFe), 0);

    clicar(form->tbSalvar);
    ASSERT_EQ(ultimoErro(), QString()) << "the second Gravar";
    ASSERT_FALSE(ui->statusWindows().isEmpty()) << "the second Gravar did not run";
    ASSERT_TRUE(
        ui->statusWindows().last()->messages.contains(QStringLiteral("Operação concluída")));
    const int rowId = dm().GetRowId();
    ASSERT_GT(rowId, 0) << "the saved manifest is shown";
    // The number the restart took back is the one given.
    EXPECT_EQ(colunaNoServidor(rowId, "documento").toString(),
              QStringLiteral("%1").arg(ultimoNumero + 1, 9, 10, QLatin1Char('0')));
    EXPECT_EQ(form->edtNumDoc->text(), colunaNoServidor(rowId, "documento").toString());
    EXPECT_EQ(colunaNoServidor(rowId, "qtde_nfe").toInt(), 1);

    // Every detail row, once, under its own parent.
    const QString doManifesto = QStringLiteral(" where mdfe_row_id = :p");
    for (const char *tabela : {"mdfe_mun_carrega", "mdfe_mun_descarrega", "mdfe_modal_rodoviario"})
        EXPECT_EQ(numeroNoServidor(QStringLiteral("select count(*) from ") + QLatin1String(tabela)
                                       + doManifesto,
                                   rowId),
                  1)
            << tabela;
    EXPECT_EQ(numeroNoServidor(QStringLiteral("select count(*) from mdfe_modal_rodo_condutor c "
                                              "join mdfe_modal_rodoviario r "
                                              "on r.row_id = c.mdfe_modal_rodo_row_id "
                                              "where r.mdfe_row_id = :p"),
                               rowId),
              1);
    EXPECT_EQ(
        numeroNoServidor(
            QStringLiteral("select count(*) from mdfe_mun_descarrega m "
                           "join mdfe_doc_vinculado d on d.mdfe_mun_descarrega_row_id = m.row_id "
                           "join mdfe_unidade_transp u on u.mdfe_doc_vinculado_row_id = d.row_id "
                           "join mdfe_lacre_unidade_transp l "
                           "on l.mdfe_unidade_transp_row_id = u.row_id "
                           "where m.mdfe_row_id = :p"),
            rowId),
        1);
    EXPECT_EQ(numeroNoServidor(naChave, chaveNFe), 1);
    EXPECT_EQ(dm().cdsDados->changeCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Momentos,
    GravarNovoNaQueda,
    ::testing::Values(CasoQueda{Queda::AntesDeGravar, "AntesDeGravar"},
                      CasoQueda{Queda::DepoisDoManifesto, "DepoisDoManifesto"},
                      CasoQueda{Queda::DepoisDoDocumento, "DepoisDoDocumento"},
                      CasoQueda{Queda::AntesDeEfetivar, "AntesDeEfetivar"},
                      CasoQueda{Queda::ReconectadaPorOutraLeitura, "ReconectadaPorOutraLeitura"}),
    [](const ::testing::TestParamInfo<CasoQueda> &info) { return std::string(info.param.nome); });

// An edited manifest whose changes were written but not committed when the
// server went: they stay pending in the form (not replaced by what the
// database holds once the connection is made again) and the next Gravar
// stores them.
TEST_F(GravarNaQueda, AlteracaoEscritaENaoEfetivadaSeGravaNaProximaVez)
{
    const int rowId = novoManifesto(9811);
    ASSERT_TRUE(dm().Find(rowId));
    form->UpdateActions();
    const QString digitado = QStringLiteral("ALTERADO ANTES DA QUEDA");
    dm().Edit();
    dm().cdsDados->fieldByName(QStringLiteral("observacoes"))->setValue(digitado);

    ASSERT_NO_FATAL_FAILURE(primeiroGravar(Queda::AntesDeEfetivar));
    // The connection is made again by whatever reads next.
    EXPECT_NE(colunaNoServidor(rowId, "observacoes").toString(), digitado);
    QApplication::processEvents();
    EXPECT_EQ(dm().cdsDados->fieldByName(QStringLiteral("observacoes"))->asString(), digitado);
    EXPECT_GT(dm().cdsDados->changeCount(), 0);

    clicar(form->tbSalvar);
    EXPECT_EQ(ultimoErro(), QString());
    EXPECT_EQ(colunaNoServidor(rowId, "observacoes").toString(), digitado);
}

} // namespace
