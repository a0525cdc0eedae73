// ctest-labels: db gui
// The emission form on a Firebird server that restarts under it: a save
// tells the clerk in Portuguese and keeps what was typed, a send authorised
// just before the loss keeps the authorisation message (protocol and kept
// reply), and the next action works without restarting the program. The
// server is the test's own, on a free loopback port; the shared server of
// the test run is not touched.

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
        connection().SetDatabaseName(s_server->databaseName(db().path()));
        connection().Database1->setParams(s_server->sysdbaParams());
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

} // namespace
