/*
 * Builds by hand a frameless, draggable logon window that checks an operator's code and password.
 * Leaving the code field or pressing Ok looks the code up in a local TUsuarios object without
 * permissions and shows the operator's name and photo. Ok then compares the typed password and
 * counts failures, ending with Cancel on the third. On a match it positions the global Usuarios()
 * object, records the operator on the database connection and closes with Ok. The password field
 * shows a grey placeholder while empty, and Ok is the default button only while that field has
 * focus.
 */
#include "src/shell/fmDlgLogon.h"

#include "lib/core/Formatting.h"
#include "lib/core/kxFunc.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uBundle.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/uSendMail.h"
#include "lib/core/ui/MessageBoxes.h"
#include "lib/core/ui/ModalResult.h"
#include "platform/os/Executable.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/ExtCtrls.h"
#include "src/controls/KeyPreview.h"
#include "src/controls/kxButton.h"
#include "src/controls/kxCtrls.h"
#include "src/data/IConsulta.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/dmImageLists.h"
#include "src/data/dmUsuarios.h"
#include "src/shell/dm1_ger.h"
#include "src/shell/fmDlgAlterarSenha.h"
#include "src/shell/fmDlgEscolhaCliente.h"
#include "src/shell/fmDlgPesquisaUsuario.h"
#include "src/shell/uImagem.h"
#include "src/shell/uJanelaRecortada.h"

#include "platform/db/Transaction.h"

#include <QApplication>
#include <QBitmap>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

// Sequence of letters and digits that, typed anywhere in the dialog, opens the customer
// personalization choice; see FormKeyPress.
const QString kAcessoCliente = QStringLiteral("pixNOd");
const QString kSenhaInvalida = QStringLiteral(
    "Senha inválida. Por favor, verifique se a tecla CAPS LOCK não está ativada por engano e "
    "tente novamente");

constexpr ui::TColor kTextoTitulo = ui::rgb(255, 255, 255);

// The range of usuarios.acodusuario (smallint).
constexpr double kMenorCodigoOperador = -32768;
constexpr double kMaiorCodigoOperador = 32767;

// Creates a transparent label at a fixed spot; the parent takes ownership of it.
TkxLabel *rotulo(QWidget *parent, const char *nome, const QString &texto, QPoint posicao)
{
    auto *label = new TkxLabel(texto, parent);
    label->setObjectName(QString::fromLatin1(nome));
    label->SetTransparent(true);
    label->move(posicao);
    return label;
}

TkxEdit *edicao(QWidget *parent, const char *nome, const QRect &geometria)
{
    auto *edit = new TkxEdit(parent);
    edit->setObjectName(QString::fromLatin1(nome));
    edit->setGeometry(geometria);
    return edit;
}

// Link labels start with the pointing-hand cursor and a blue font; the constructor disables the
// two password links until an operator is found.
TkxHyperLabel *link(QWidget *parent, const char *nome, const QString &texto, QPoint posicao)
{
    auto *label = new TkxHyperLabel(texto, parent);
    label->setObjectName(QString::fromLatin1(nome));
    label->SetTransparent(true);
    label->SetFontColor(ui::rgb(0, 84, 166));
    label->move(posicao);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// The background picture of theme 1.
QImage fundoTema1(QSize tamanho)
{
    // Painted once, at the size imgFundo has in the constructor; it does not follow later resizes.
    QImage imagem(tamanho, QImage::Format_RGB32);
    QPainter p(&imagem);
    QLinearGradient gradiente(0, 0, 0, tamanho.height());
    gradiente.setColorAt(0, QColor(236, 240, 244));
    gradiente.setColorAt(1, QColor(196, 206, 218));
    p.fillRect(imagem.rect(), gradiente);
    return imagem;
}

} // namespace

TfrmDlgLogon::TfrmDlgLogon(QWidget *parent)
    : TfrmDlgOkCancelHelp(parent)
{
    setObjectName(QStringLiteral("frmDlgLogon"));
    setWindowTitle(QStringLiteral("Acesso ao Sistema"));
    // Without the window frame there is no title bar, so eventFilter moves the window when certain
    // widgets are dragged.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    resize(380, 498);
    // The background is the transparent colour (painted, not taken from the
    // palette, which the controls inherit).
    setAutoFillBackground(false);

    shpForm = new TShape(this);
    shpForm->setObjectName(QStringLiteral("shpForm"));
    shpForm->SetShape(stRoundRect);
    shpForm->SetBrushColor(ui::rgb(255, 255, 255));
    shpForm->SetPenColor(ui::rgb(43, 57, 53));
    shpForm->setGeometry(0, 30, 380, 468);

    imgFundo = new TImagem(this);
    imgFundo->setObjectName(QStringLiteral("imgFundo"));
    imgFundo->setGeometry(0, 46, 380, 452);
    imgFundo->SetPicture(fundoTema1(imgFundo->size()));
    // Hidden until FormShow finds theme 1; the picture then replaces the title strip and the
    // rounded panel.
    imgFundo->hide();

    kxgTitulo = new TkxGradient(this);
    kxgTitulo->setObjectName(QStringLiteral("kxgTitulo"));
    kxgTitulo->SetOrientation(goVertical);
    kxgTitulo->SetColorA(3488043);
    kxgTitulo->SetColorB(2370850);
    kxgTitulo->setGeometry(0, 0, 380, 46);

    lblTituloLogon = rotulo(this, "lblTituloLogon", QString(), QPoint(14, 12));
    lblTituloLogon->SetFontAndCaption(FormFont(16, true),
                                      QStringLiteral("Seja Bem Vindo ao Pradelo"));
    lblTituloLogon->SetFontColor(kTextoTitulo);

    spdFechar = new QToolButton(this);
    spdFechar->setObjectName(QStringLiteral("spdFechar"));
    spdFechar->setAutoRaise(true);
    spdFechar->setText(QStringLiteral("×"));
    spdFechar->setFont(FormFont(18, true));
    spdFechar->setGeometry(346, 9, 26, 26);
    spdFechar->setFocusPolicy(Qt::NoFocus);
    QPalette paletaFechar = spdFechar->palette();
    paletaFechar.setColor(QPalette::ButtonText, Qt::white);
    spdFechar->setPalette(paletaFechar);

    pnlFotoUsuario = new TPanel(this);
    pnlFotoUsuario->setObjectName(QStringLiteral("pnlFotoUsuario"));
    pnlFotoUsuario->SetBevelOuter(bvNone);
    pnlFotoUsuario->SetColor(ui::rgb(255, 255, 255));
    pnlFotoUsuario->setGeometry(115, 60, 150, 150);
    imgFotoUsuario = new TImagem(pnlFotoUsuario);
    imgFotoUsuario->setObjectName(QStringLiteral("imgFotoUsuario"));
    imgFotoUsuario->SetProportional(true);
    imgFotoUsuario->setGeometry(0, 0, 150, 150);

    lblCodigo = rotulo(this, "lblCodigo", QStringLiteral("Operador:"), QPoint(40, 226));
    edtCodigo = edicao(this, "edtCodigo", QRect(40, 244, 70, 22));
    edtCodigo->SetEditStyle(esInteger);
    edtCodigo->setToolTip(QStringLiteral("Código do usuário"));
    spdFindUsuario = new QToolButton(this);
    spdFindUsuario->setObjectName(QStringLiteral("spdFindUsuario"));
    spdFindUsuario->setAutoRaise(true);
    spdFindUsuario->setGeometry(112, 244, 24, 22);
    spdFindUsuario->setFocusPolicy(Qt::NoFocus);
    spdFindUsuario->setToolTip(QStringLiteral("Clique aqui para pesquisar os Usuários."));
    edtNomeUsuario = edicao(this, "edtNomeUsuario", QRect(140, 244, 200, 22));
    // The name is only shown, filled by the lookup or the search; it cannot be typed into or
    // tabbed to.
    edtNomeUsuario->setReadOnly(true);
    edtNomeUsuario->setFocusPolicy(Qt::NoFocus);
    QPalette cinza = edtNomeUsuario->palette();
    cinza.setColor(QPalette::Base, QColor(212, 208, 200));
    edtNomeUsuario->setPalette(cinza);

    lblSenha = rotulo(this, "lblSenha", QStringLiteral("Senha:"), QPoint(40, 276));
    edtSenha = edicao(this, "edtSenha", QRect(40, 294, 300, 22));
    edtSenha->SetPasswordChar(QLatin1Char('*'));
    edtSenha->setToolTip(QStringLiteral("Senha do usuário"));

    hypAlterarSenha
        = link(this, "hypAlterarSenha", QStringLiteral("Alterar senha"), QPoint(40, 326));
    hypEsqueciSenha
        = link(this, "hypEsqueciSenha", QStringLiteral("Esqueci minha senha"), QPoint(228, 326));
    // Both links act on the operator held in m_usuarios, so they stay disabled until
    // LocalizarOperador finds one.
    hypAlterarSenha->setEnabled(false);
    hypEsqueciSenha->setEnabled(false);

    pnlInfoSuporte = new TPanel(this);
    pnlInfoSuporte->setObjectName(QStringLiteral("pnlInfoSuporte"));
    pnlInfoSuporte->SetBevelOuter(bvNone);
    pnlInfoSuporte->SetColor(ui::rgb(240, 242, 244));
    pnlInfoSuporte->setGeometry(14, 394, 352, 78);
    lblNomeAplicativo = rotulo(pnlInfoSuporte, "lblNomeAplicativo", QString(), QPoint(8, 6));
    lblNomeAplicativo->setFont(FormFont(12, true));
    lblInfoSuporte = rotulo(pnlInfoSuporte,
                            "lblInfoSuporte",
                            QStringLiteral("Suporte técnico: segunda a sexta, das 8h às 18h\n"
                                           "Sábados, das 8h às 12h\n"
                                           "suporte@quelbrix.com.br"),
                            QPoint(8, 26));
    lblInfoSuporte->SetWordWrap(true);
    lblInfoSuporte->SetAutoSize(false);
    lblInfoSuporte->resize(336, 50);

    // Ok does not close the dialog by itself; btnOkClick sets the result when the password matches
    // or the attempts run out.
    btnOk->SetModalResult(ui::mrNone);
    btnAjuda->hide();
    posicionarBotoes();

    // Drawn from back to front as the form has them.
    shpForm->lower();
    // Places the theme picture right behind the title strip and above the rounded panel, which was
    // lowered just before.
    imgFundo->stackUnder(kxgTitulo);

    setTabOrder(edtCodigo, edtSenha);
    setTabOrder(edtSenha, btnOk);
    setTabOrder(btnOk, btnCancela);

    connect(btnOk, &TkxButton::clicked, this, [this] { btnOkClick(); });
    connect(spdFindUsuario, &QToolButton::clicked, this, ui::guarded([this] {
                spdFindUsuarioClick();
            }));
    connect(spdFechar, &QToolButton::clicked, this, ui::guarded([this] { spdFecharClick(); }));
    connect(hypAlterarSenha, &TkxCustomLabel::clicked, this, ui::guarded([this] {
                hypAlterarSenhaClick();
            }));
    connect(hypEsqueciSenha, &TkxCustomLabel::clicked, this, ui::guarded([this] {
                hypEsqueciSenhaClick();
            }));
    edtCodigo->OnExit = [this](QObject *) {
        edtCodigoExit();
    };
    edtSenha->OnEnter = [this](QObject *) {
        edtSenhaEnter();
    };
    edtSenha->OnExit = [this](QObject *) {
        edtSenhaExit();
    };
    // Keys typed in the dialog are passed to FormKeyPress, which watches for the personalization
    // sequence.
    keyPreview()->onKeyPress = [this](QWidget *, QChar &key) {
        FormKeyPress(key);
    };

    // These are the widgets by which the window can be dragged; the list must match arrastavel,
    // which eventFilter checks.
    for (QWidget *w : std::initializer_list<QWidget *>{this,
                                                       kxgTitulo,
                                                       lblTituloLogon,
                                                       shpForm,
                                                       imgFundo,
                                                       lblCodigo,
                                                       lblSenha,
                                                       pnlInfoSuporte,
                                                       lblNomeAplicativo,
                                                       lblInfoSuporte})
        w->installEventFilter(this);
}

TfrmDlgLogon::~TfrmDlgLogon() = default;

void TfrmDlgLogon::FormCreate()
{
    TfrmDlgOkCancelHelp::FormCreate();
    GetLogger()->Debug(QStringLiteral("Inicializando tela de login..."));

    // A local users object without permissions, used for the lookups and the password check; the
    // global Usuarios() object is positioned only after a successful logon.
    m_usuarios = TBizObj::New<TUsuarios>(nullptr);
    m_usuarios->SetCarregarPermissoes(false);

    QImage lupa;
    GetImagesDaBarraBitmap(24, lupa);
    spdFindUsuario->setIcon(QIcon(QPixmap::fromImage(lupa)));
    edtNomeUsuario->clear();
    // Attempts count from 1; see btnOkClick.
    m_tentativa = 1;
    // With the password field still empty, this puts the grey placeholder in it and stops Ok from
    // being the default button.
    edtSenhaExit();

    quint16 major = 0, minor = 0, release = 0, build = 0;
    GetFileVersionNumbers(platform::os::executablePath(), major, minor, release, build);
    // The password links show from major version 8 of the executable on, or at any version when
    // the configured client code is 4.
    const bool links = major >= 8 || (Config() && Config()->GetCodCliente() == 4);
    hypAlterarSenha->setVisible(links);
    hypEsqueciSenha->setVisible(links);

    GetLogger()->Debug(QStringLiteral("Tela de login inicializada com sucesso"));
    MostrarFotoPadrao();
}

void TfrmDlgLogon::showEvent(QShowEvent *event)
{
    TfrmDlgOkCancelHelp::showEvent(event);
    FormShow();
}

void TfrmDlgLogon::FormShow()
{
    // The photo shows as a circle.
    const QRect foto = imgFotoUsuario->geometry();
    // The ellipse is inset by 3 pixels at the top-left and 1 at the bottom-right; for the 150x150
    // photo it spans (3,3) to (149,149).
    pnlFotoUsuario->setMask(QRegion(
        QRect(QPoint(3, 3), QPoint(foto.width() - 1, foto.height() - 1)), QRegion::Ellipse));

    const QString versao = GetFileVersionText(platform::os::executablePath());
    // Theme 1 swaps the title strip, its title and the rounded panel for the background picture;
    // any other theme, or no configuration, shows the strip, title and panel.
    const bool tema1 = Config() && Config()->GetTemaSistema() == 1;
    lblNomeAplicativo->SetCaption(
        Format(tema1 ? QStringLiteral("Pradelo AUTO %s") : QStringLiteral("Pradelo %s"), {versao}));
    lblTituloLogon->setVisible(!tema1);
    kxgTitulo->setVisible(!tema1);
    shpForm->setVisible(!tema1);
    imgFundo->setVisible(tema1);
    edtCodigo->setFocus();
    // The title strip and the panel (or the theme's picture) draw the
    // outline; the controls lie on them.
    RecortarJanela(this, QColor::fromRgb(kCorTransparenteLogon), {kxgTitulo, shpForm, imgFundo});
    // Runs that only measure or check the start-up leave at the logon.
    if (qEnvironmentVariableIsSet("MDFE_LOGON_AUTOCLOSE"))
        QTimer::singleShot(0, this, [this] { reject(); });
}

void TfrmDlgLogon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Fills the whole window with the colour FormShow passes to RecortarJanela as transparent; the
    // child widgets are drawn over it.
    p.fillRect(rect(), QColor::fromRgb(kCorTransparenteLogon));
}

void TfrmDlgLogon::resizeEvent(QResizeEvent *event)
{
    TfrmDlgOkCancelHelp::resizeEvent(event);
    // The buttons are put back at their fixed spots after each resize.
    posicionarBotoes();
}

void TfrmDlgLogon::posicionarBotoes()
{
    // Returns without work while btnOk is not set.
    if (!btnOk)
        return;
    btnOk->setGeometry(184, 362, 75, 25);
    btnCancela->setGeometry(265, 362, 75, 25);
}

QString TfrmDlgLogon::SenhaDigitada() const
{
    // The placeholder stands for an empty field.
    if (edtSenha->echoMode() == QLineEdit::Normal && edtSenha->text() == kSenhaPlaceholder)
        return QString();
    return edtSenha->text();
}

int TfrmDlgLogon::GetCodigoUsuario() const
{
    // The field's value cut to int; LocalizarOperador keeps codes outside the smallint range from
    // reaching Find.
    return int(edtCodigo->GetAsInteger());
}

void TfrmDlgLogon::MostrarFotoPadrao()
{
    // Without the image lists, an empty picture is shown.
    imgFotoUsuario->SetPicture(ImageLists() ? ImageLists()->imgSemFotoUsuario.Image(0) : QImage());
}

bool TfrmDlgLogon::LocalizarOperador()
{
    // Operator codes are small integers: a code beyond them names nobody,
    // like any unknown code, and never reaches the database.
    const double codigo = edtCodigo->IsEmpty() ? 0 : std::trunc(edtCodigo->GetAsFloat());
    // Example: "40000" truncates to 40000, which is above 32767, so it is treated as an unknown
    // code without a query. An empty field yields 0 but never counts as found.
    const bool noIntervalo = std::isfinite(codigo) && codigo >= kMenorCodigoOperador
                             && codigo <= kMaiorCodigoOperador;
    const bool encontrado = !edtCodigo->IsEmpty() && noIntervalo
                            && m_usuarios->Find(GetCodigoUsuario());
    hypAlterarSenha->setEnabled(encontrado);
    hypEsqueciSenha->setEnabled(encontrado);
    if (encontrado) {
        QImage foto;
        m_usuarios->CarregarFoto(foto);
        imgFotoUsuario->SetPicture(foto);
        edtNomeUsuario->setText(m_usuarios->GetNome());
        // For an inactive operator the name and photo stay shown and the links enabled, but the
        // logon is refused with ESecurityError and the focus goes back to the code.
        if (m_usuarios->IsInativo()) {
            edtCodigo->setFocus();
            throw uAppCore::ESecurityError(QStringLiteral("Acesso negado"));
        }
        return true;
    }
    // Covers a code that is not found, empty or out of range: the name is cleared, the default
    // photo shown, the focus put on the code and a message shown, answering false.
    edtNomeUsuario->clear();
    edtCodigo->setFocus();
    GetLogger()->Info(QStringLiteral("Aviso: Usuario não cadastrado"));
    MostrarFotoPadrao();
    ui::messageBox(QStringLiteral("Usuario não cadastrado"),
                   QStringLiteral("Aviso"),
                   ui::MessageButtons::Ok,
                   ui::MessageIcon::Information);
    return false;
}

void TfrmDlgLogon::edtCodigoExit()
{
    std::shared_ptr<ILogger> logger = GetLogger();
    logger->Enter(QStringLiteral("TfrmDlgLogon.edtCodigoExit"));
    // Logs the exit from this method on every path, including the early return and an exception
    // from LocalizarOperador.
    struct Sair
    {
        std::shared_ptr<ILogger> logger;
        ~Sair() { logger->Exit(); }
    } sair{logger};
    // Leaving the code field to press Cancel skips the lookup, so cancelling does not first raise
    // the not-found message.
    if (QApplication::focusWidget() == btnCancela)
        return;
    if (LocalizarOperador())
        edtSenha->setFocus();
}

void TfrmDlgLogon::edtSenhaEnter()
{
    // While the password field has focus, Enter clicks Ok through FormKeyDown.
    btnOk->SetDefault(true);
    // Removes the grey placeholder and restores masking and the normal text colour before typing.
    if (edtSenha->text() == kSenhaPlaceholder || edtSenha->text().isEmpty()) {
        edtSenha->clear();
        edtSenha->SetPasswordChar(QLatin1Char('*'));
        QPalette paleta = edtSenha->palette();
        paleta.setColor(QPalette::Text, palette().color(QPalette::WindowText));
        edtSenha->setPalette(paleta);
    }
}

void TfrmDlgLogon::edtSenhaExit()
{
    btnOk->SetDefault(false);
    if (edtSenha->text().trimmed().isEmpty()) {
        // An empty or blank field shows the placeholder unmasked in grey; SenhaDigitada reads it
        // as empty.
        edtSenha->SetPasswordChar(QChar());
        edtSenha->setText(kSenhaPlaceholder);
        QPalette paleta = edtSenha->palette();
        paleta.setColor(QPalette::Text, ui::toQColor(0x808080));
        edtSenha->setPalette(paleta);
    }
}

void TfrmDlgLogon::btnOkClick()
{
    // The code typed is looked up again: leaving the field is not the only
    // way to reach Ok, and no password is compared without an operator.
    if (!LocalizarOperador())
        return;

    std::shared_ptr<ILogger> logger = GetLogger();
    // The typed text is compared with the stored password as it is; the placeholder counts as an
    // empty password.
    if (SenhaDigitada() != m_usuarios->GetSenha()) {
        logger->Warn(kSenhaInvalida);
        ui::messageBox(kSenhaInvalida,
                       QStringLiteral("Aviso"),
                       ui::MessageButtons::Ok,
                       ui::MessageIcon::Warning);
        edtSenha->setFocus();
        edtSenha->selectAll();
        // m_tentativa starts at 1, and failures bring it to 2, 3 and then 4, so the third wrong
        // password ends the dialog with Cancel.
        ++m_tentativa;
        if (m_tentativa > 3) {
            logger->Warn(QStringLiteral("Falha de logon: Número de tentativas esgotadas"));
            // The program ends with this dialog: the clerk must know why.
            ui::messageBox(QStringLiteral("Número de tentativas esgotadas. O sistema será "
                                          "encerrado."),
                           QStringLiteral("Aviso"),
                           ui::MessageButtons::Ok,
                           ui::MessageIcon::Warning);
            SetModalResult(ui::mrCancel);
        } else {
            logger->Info(QStringLiteral("Falha de logon: Senha inválida"));
        }
        return;
    }

    const QString codigo = QString::number(GetCodigoUsuario());
    logger->Debug(QStringLiteral("Efetuando logon do usuario %s..."), {codigo});
    TUsuarios *usuarios = Usuarios();
    if (!usuarios)
        throw Exception(QStringLiteral("O objeto de usuários não foi criado"));
    // The global object is positioned on the same code, because the log line below and the
    // connection record read it rather than m_usuarios.
    usuarios->Find(GetCodigoUsuario());
    logger->Info(QStringLiteral("Sucesso de logon: usuário %.3d-%s"),
                 {usuarios->GetCodigo().toInt(), usuarios->GetNome()});
    // Runs before the result is set; if it throws, mrOk is not set.
    RegistrarOperadorNaConexao();
    SetModalResult(ui::mrOk);
}

void TfrmDlgLogon::RegistrarOperadorNaConexao()
{
    TConnection *conexao = Connection();
    // Without a connection nothing is recorded, and the logon still succeeds.
    if (!conexao)
        return;
    AtualizarRegistroDaConexao(conexao,
                               {QStringLiteral("update mon_attachments set"),
                                QStringLiteral(" mon_username = :mon_username,"),
                                QStringLiteral(" cod_empresa = :cod_empresa,"),
                                QStringLiteral(" cod_usuario = :cod_usuario"),
                                QStringLiteral("where "),
                                QStringLiteral(" mon_attachment_id = :mon_attachment_id")},
                               [](IConsulta &query) {
                                   // The values are read from the global Usuarios() object, which
                                   // btnOkClick positioned just before.
                                   query.ParamByName(QStringLiteral("mon_username"))
                                       .setAsString(Usuarios()->GetNome());
                                   query.ParamByName(QStringLiteral("cod_empresa"))
                                       .setAsString(CodigoEmpresaAtual());
                                   query.ParamByName(QStringLiteral("cod_usuario"))
                                       .setAsString(Usuarios()->GetCodigo().toString());
                               });
}

void TfrmDlgLogon::done(int result)
{
    // Any result but mrOk, such as the reject from the close button, reaches the caller as
    // mrCancel.
    TfrmDlgOkCancelHelp::done(result == ui::mrOk ? ui::mrOk : ui::mrCancel);
}

void TfrmDlgLogon::spdFecharClick()
{
    reject();
}

void TfrmDlgLogon::spdFindUsuarioClick()
{
    std::shared_ptr<IBundle> resultado;
    // Fills only the code and the name; the photo, the links and the activity check wait for the
    // lookup on leaving the code field or on Ok.
    if (!PesquisarUsuario(resultado, 4))
        return;
    edtCodigo->setText(QString::number(resultado->GetInteger(QStringLiteral("codigo"))));
    edtNomeUsuario->setText(resultado->GetString(QStringLiteral("nome")));
}

void TfrmDlgLogon::FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    // The default button takes Enter before the form does.
    if (ui::KeyPreview::isEnterKey(key) && !(shift & Qt::ControlModifier) && btnOk->Default()
        && btnOk->isEnabled()) {
        key = 0;
        btnOk->Click();
        return;
    }
    TfrmDlgOkCancelHelp::FormKeyDown(sender, key, shift);
    // F3 opens the user search only from the code field.
    if (key == Qt::Key_F3 && ui::KeyPreview::significant(shift) == Qt::NoModifier
        && focusWidget() == edtCodigo) {
        key = 0;
        spdFindUsuarioClick();
    }
}

void TfrmDlgLogon::FormKeyPress(QChar key)
{
    // Esc (code 27) clears the buffer; other characters that are not letters or digits are ignored
    // and leave it as it is.
    if (key.unicode() == 27) {
        m_buffer.clear();
    } else if ((key >= QLatin1Char('0') && key <= QLatin1Char('9'))
               || (key >= QLatin1Char('A') && key <= QLatin1Char('Z'))
               || (key >= QLatin1Char('a') && key <= QLatin1Char('z'))) {
        m_buffer += key;
    }
    // The whole buffer must equal the sequence, so letters or digits typed before it, such as the
    // operator code, block a match until Esc clears them.
    if (m_buffer != kAcessoCliente)
        return;
    m_buffer.clear();
    TConfig *config = Config();
    if (!config)
        return;
    // Starts from the current client code; only a confirmed choice is saved.
    int indice = config->GetCodCliente();
    if (ChooseCustomerPersonalization(indice))
        config->UpdateCodCliente(indice);
}

void TfrmDlgLogon::hypAlterarSenhaClick()
{
    QString nova;
    // The size of the password column is handed to the change dialog.
    const int tamanho = m_usuarios->qryDados->fieldByName(QStringLiteral("asenha"))->size();
    if (!ExecutarAlteracaoSenha(true, m_usuarios->GetSenha(), nova, tamanho))
        return;
    m_usuarios->Edit();
    // A failing save cancels the edit, so the object leaves edit mode, and then the error is
    // passed on.
    try {
        m_usuarios->SetSenha(nova);
        m_usuarios->Save();
    } catch (...) {
        m_usuarios->Cancel();
        throw;
    }
    // Commits the new password while keeping the transaction open for later reads.
    if (platform::db::Transaction *transacao = m_usuarios->qryDados->transaction())
        transacao->commitRetaining();
}

void TfrmDlgLogon::hypEsqueciSenhaClick()
{
    const QString email = m_usuarios->GetEmail();
    // Without an e-mail address the user is sent to the administrator, and nothing is mailed.
    if (email.isEmpty()) {
        ui::messageBox(QStringLiteral("Desculpe, você não tem um email cadastrado. Dirija-se ao "
                                      "Administrador e solicite a alteração de senha"),
                       QStringLiteral("Esqueci a minha senha"),
                       ui::MessageButtons::Ok,
                       ui::MessageIcon::Information);
        return;
    }
    if (ui::messageBox(QStringLiteral("A senha será enviada para o email cadastrado. Caso continue "
                                      "tendo problemas, dirija-se ao Administrador e solicite a "
                                      "alteração de senha"),
                       QStringLiteral("Esqueci a minha senha"),
                       ui::MessageButtons::OkCancel,
                       ui::MessageIcon::Information)
        != ui::mrOk)
        return;
    TSMTPData dados;
    // Without a configuration, the mail goes out with default SMTP data.
    if (TConfig *config = Config())
        config->GetSMTPData(0, dados);
    SendMail(dados,
             email,
             QStringLiteral("Solicitação de lembrete de senha"),
             QStringLiteral("A senha solicitada é: ") + m_usuarios->GetSenha(),
             {},
             true);
}

bool TfrmDlgLogon::arrastavel(QWidget *widget) const
{
    // Must list the same widgets as the constructor's installEventFilter loop.
    return widget == this || widget == kxgTitulo || widget == lblTituloLogon || widget == shpForm
           || widget == imgFundo || widget == lblCodigo || widget == lblSenha
           || widget == pnlInfoSuporte || widget == lblNomeAplicativo || widget == lblInfoSuporte;
}

bool TfrmDlgLogon::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget && arrastavel(widget)) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                m_arrastando = true;
                // Offset of the cursor from the window's top-left corner, kept so the window does
                // not jump under the cursor while it moves.
                m_arrasto = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
                // Press, move and release are consumed while dragging, so the labels and panels
                // under the cursor do not react.
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (m_arrastando) {
                move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_arrasto);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_arrastando) {
                m_arrastando = false;
                return true;
            }
            break;
        default:
            break;
        }
    }
    return TfrmDlgOkCancelHelp::eventFilter(watched, event);
}

bool ExecutarLogon()
{
    auto dialogo = TfrmDlgGeneric::Create<TfrmDlgLogon>();
    // Cancel, the close button and exhausted attempts all answer false.
    if (dialogo->ShowModal() != ui::mrOk)
        return false;
    const int codigo = dialogo->GetCodigoUsuario();
    std::shared_ptr<ILogger> logger = GetLogger();
    logger->Debug(QStringLiteral("Carregando informações do usuário %.3d"), {codigo});
    TUsuarios *usuarios = Usuarios();
    // Positions the global users object on the chosen operator, so callers read the operator from
    // Usuarios().
    usuarios->Find(codigo);
    logger->Debug(QStringLiteral("Informações do usuário carregadas com sucesso: %.3d-%s"),
                  {usuarios->GetCodigo().toInt(), usuarios->GetNome()});
    return true;
}
