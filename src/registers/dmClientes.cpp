/*
 * Implements the customer register on top of TPessoasSuite. The query reads c.* from cliente c,
 * and Find and FindAll rebuild its conditions, always restricting to the current company. Opened
 * query fields get display formats and labels from two name tables, and the fields of cdsDados get
 * validators. New rows get fixed defaults, and cdsDadosBeforePost checks the edited row. During
 * apply, dspDadosBeforeUpdateRecord checks duplicates, assigns the code and the ledger account,
 * and stores the md5 digest; after a modify, dspDadosAfterUpdateRecord copies the changed columns
 * to the linked supplier. A file-scope pointer holds the instance set through SetClientes.
 */
#include "src/registers/dmClientes.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uNumDoc.h"
#include "lib/core/uValidador.h"
#include "platform/db/Field.h"
#include "src/data/dmConfig.h"
#include "src/data/dmEmpresas.h"
#include "src/registers/dmContasContabeis.h"
#include "src/registers/uCamposMDFe.h"
#include "src/registers/uConsultasSuite.h"
#include "src/registers/uUtilidades.h"

#include "lib/core/kxFunc.h"

#include <QDate>

using namespace platform::db;

namespace {

// Prefix of the text hashed by CalcularMd5; any change to it makes new digests differ from those
// already stored.
const QString kSaltMd5 = QStringLiteral("K@pW7");

// The customer columns its linked supplier keeps in step, and their
// supplier names.
const QList<QPair<QString, QString>> kCopiaFornecedor = {
    {QStringLiteral("anome"), QStringLiteral("arazaosocial")},
    {QStringLiteral("aapelido"), QStringLiteral("afantasia")},
    {QStringLiteral("aendereco"), QStringLiteral("aendereco")},
    {QStringLiteral("nnumero"), QStringLiteral("nnumero")},
    {QStringLiteral("abairro"), QStringLiteral("abairro")},
    {QStringLiteral("acidade"), QStringLiteral("acidade")},
    {QStringLiteral("auf"), QStringLiteral("auf")},
    {QStringLiteral("acep"), QStringLiteral("acep")},
    {QStringLiteral("afone"), QStringLiteral("afone")},
    {QStringLiteral("aemail"), QStringLiteral("aemail")},
    {QStringLiteral("arg"), QStringLiteral("arg")},
    {QStringLiteral("acgf"), QStringLiteral("acgf")},
    {QStringLiteral("ind_ie"), QStringLiteral("ind_ie")},
};

// Pairs a column name with a text; kRotulos uses the text as a display label and kFormatos uses it
// as a display format.
struct Rotulo
{
    const char *campo;
    const char *rotulo;
};

// Applied in qryDadosAfterOpen through findField, so a column missing from the result is skipped
// rather than raising.
const Rotulo kRotulos[] = {
    {"acodcliente", "Código"},
    {"anome", "Nome"},
    {"aapelido", "Apelido"},
    {"aendereco", "Endereço"},
    {"acidade", "Cidade"},
    {"abairro", "Bairro"},
    {"auf", "UF"},
    {"acep", "CEP"},
    {"afone", "Fone"},
    {"aendereco2", "Endereço Cobrança"},
    {"abairro2", "Bairro Cobrança"},
    {"acidade2", "Cidade Cobrança"},
    {"auf2", "UF Cobrança"},
    {"acep2", "CEP Cobrança"},
    {"aemail", "E-Mail Cobrança"},
    {"asite", "Web Site"},
    {"acontato", "Contato"},
    {"atipo", "Tipo"},
    {"acgc", "CNPJ"},
    {"acgf", "CGF"},
    {"ind_ie", "Indicador IE"},
    {"acpf", "CPF"},
    {"arg", "RG"},
    {"nvalorultcompra", "Vr. Ult. Compra"},
    {"ddataultimacompra", "Data Ult. Compra"},
    {"acartao", "Cartão Crédito"},
    {"ddatavencimento", "Data Vencimento"},
    {"acodbanco", "Banco"},
    {"aagencia", "Agência"},
    {"aconta", "Conta Corrente"},
    {"acargo", "Cargo"},
    {"dcadastro", "Data Cadastro"},
    {"instagram", "Instagram"},
    {"facebook", "Facebook"},
    {"twitter", "Twitter"},
    {"sexo", "Sexo"},
    {"forma_tratamento", "Forma Tratamento"},
    {"afax", "Fax"},
    {"acelular", "Celular"},
    {"whatsapp", "Whatsapp"},
    {"observacoes", "Observações"},
    {"anomemae", "Nome Mãe"},
    {"anaturalidade", "Naturalidade"},
    {"dnascimento", "Data de Nascimento"},
    {"nrendimentos", "Rendimentos"},
    {"nlimitecredito", "Vr. Limite"},
    {"vendedor_id", "Cód. Vendedor"},
    {"corretor_id", "Cód. Corretor"},
    {"lorgao_pub", "Orgão Público"},
    {"inscr_suframa", "Inscr. SUFRAMA"},
    {"dvalid_inscr_suframa", "Data Val. SUFRAMA"},
    {"prazo_id", "Cód. Prazo"},
    {"tipo_cadastro", "Tipo Cadastro"},
    {"nsaldo", "Vr. Saldo"},
    {"transportadora_id", "Cód Transp."},
    {"classe_abc", "Tabela de Preços"},
    {"ndescconv", "% Desc. Convênio"},
    {"perc_acrescimo", "% Acréscimo"},
    {"linativo", "Inativo"},
    {"dia_pgto", "Dia Pgto"},
    {"pagamento", "Forma Pgto"},
    {"conta_credito_id", "Cód. Conta"},
    {"nnumero", "Número"},
    {"nnumero2", "Número Cobrança"},
    {"email_nfe", "E-Mail NF-e"},
    {"sempre_destaca_imposto", "Sempre Destaca Imposto?"},
    {"substituido_tributario", "Substituído Tributário"},
    {"cod_municipio", "Cód. Município"},
    {"cod_municipio2", "Cód. Município Cobrança"},
    {"perfil_pgto_id", "Cód. Perfil PGTO"},
    {"cod_pais", "Cód. País"},
    {"cod_pais2", "Cód. País Cobrança"},
    {"aponto_referencia", "Ponto de Ref."},
    {"aponto_referencia2", "Ponto de Ref. Cobrança"},
    {"bloqueado", "Bloqueado"},
    {"crt", "CRT "},
    {"contribuinte_ipi", "Contribuinte do IPI"},
};

// Format masks applied before the labels; columns absent from the opened query are skipped.
const Rotulo kFormatos[] = {
    {"acodcliente", "000000"},
    {"nvalorultcompra", "#,###,##0.00"},
    {"nrendimentos", "#,###,##0.00"},
    {"nlimitecredito", "#,###,##0.00"},
    {"nsaldo", "#,###,##0.00"},
    {"ndescconv", "##0.00"},
    {"perc_acrescimo", "##0.00"},
    {"perc_taxa_deb", "##0.00"},
    {"perc_taxa_cred", "##0.00"},
    {"ddataultimacompra", "dd/mm/yyyy"},
    {"ddatavencimento", "dd/mm/yyyy"},
    {"dcadastro", "dd/mm/yyyy"},
    {"dnascimento", "dd/mm/yyyy"},
    {"dvalid_inscr_suframa", "dd/mm/yyyy"},
};

} // namespace

TClientes::TClientes(QObject *owner)
    : TPessoasSuite(owner)
{
    // The alias c is the one the conditions of Find and FindAll refer to.
    qryDados->FieldList = QStringLiteral("c.*");
    qryDados->TableName = QStringLiteral("cliente c");
    // Until the first Find or FindAll, the statement reads no row.
    qryDados->Conditions = {QStringLiteral("1 = 0")};
    qryDados->BuildSQL();

    // Updates go to CLIENTE whatever alias the select uses.
    dspDados->onGetTableName = [](DataSetProvider &, platform::db::DataSet *, QString &name) {
        name = QStringLiteral("CLIENTE");
    };
    dspDados->onUpdateData = [](DataSetProvider &, ClientDataSet &delta) {
        // Makes acodcliente the update key and not required, so an insert without a code reaches
        // dspDadosBeforeUpdateRecord, which fills it from the generator.
        if (Field *f = delta.findField(QStringLiteral("acodcliente"))) {
            f->setProviderFlags(InUpdate | InWhere | InKey);
            f->setRequired(false);
        }
    };
}

TClientes::~TClientes() = default;

bool TClientes::Find(const QVariant &key)
{
    cdsDados->close();
    // Replaces every condition, so no filter from an earlier FindAll survives.
    qryDados->Conditions = {QStringLiteral("c.ACODEMPRESA = :acodempresa")};
    bool ok = false;
    // " 007 " binds 7; a null key uses IS NULL and binds no code; a key that is not a number binds
    // a null code, which the equality never matches.
    const int codigo = key.isNull() ? 0 : key.toString().trimmed().toInt(&ok);
    if (key.isNull())
        qryDados->Conditions << QStringLiteral("c.ACODCLIENTE IS NULL");
    else
        qryDados->Conditions << QStringLiteral("c.ACODCLIENTE = :acodcliente");
    // Clears any order a previous FindAll set.
    qryDados->OrderBy.clear();
    qryDados->BuildSQL();
    qryDados->paramByName(QStringLiteral("acodempresa")).setValue(CodigoEmpresaAtual());
    // A key that is no number finds nothing.
    if (!key.isNull())
        qryDados->paramByName(QStringLiteral("acodcliente"))
            .setValue(ok ? QVariant(codigo) : QVariant());
    cdsDados->open();
    return !cdsDados->isEmpty();
}

bool TClientes::FindAll(const QString &order, int flags)
{
    cdsDados->close();
    qryDados->Conditions = {QStringLiteral("c.ACODEMPRESA = :acodempresa")};
    // Flags 5 keep register type 'C' with atipo in ('F'), and flags 0 keep only the company
    // condition. 7 means no filter at all, so it does not narrow to 'C' as bit 4 does alone. Bits
    // above 4 are ignored.
    if (flags != -1 && flags != 7) {
        if (flags & 4)
            qryDados->Conditions << QStringLiteral("c.tipo_cadastro = 'C'");
        QStringList pessoas;
        if (flags & 1)
            pessoas << QStringLiteral("'F'");
        if (flags & 2)
            pessoas << QStringLiteral("'J'");
        if (!pessoas.isEmpty())
            qryDados->Conditions
                << QStringLiteral("c.atipo in (%1)").arg(pessoas.join(QLatin1Char(',')));
    }
    // The order text goes into the statement as given; an empty text leaves the order unset.
    qryDados->OrderBy = order;
    qryDados->BuildSQL();
    qryDados->paramByName(QStringLiteral("acodempresa")).setValue(CodigoEmpresaAtual());
    cdsDados->open();
    return !cdsDados->isEmpty();
}

// A key that is not a number returns false without a query. The count has no company condition, so
// a code used in any company counts as existing.
bool TClientes::CheckExist(const QVariant &key)
{
    bool ok = false;
    const int codigo = key.toString().trimmed().toInt(&ok);
    return ok
           && ContarMaiorQueZero(qryDados->database(),
                                 qryDados->transaction(),
                                 QStringLiteral("select count(*) from cliente c where "
                                                "c.acodcliente = :acodcliente"),
                                 {{QStringLiteral("acodcliente"), codigo}});
}

QVariant TClientes::GetCodigo()
{
    return GetDataSet()->fieldByName(QStringLiteral("acodcliente"))->value();
}

void TClientes::SetCodigo(const QVariant &value)
{
    GetDataSet()->fieldByName(QStringLiteral("acodcliente"))->setValue(value);
}

QString TClientes::GetNome()
{
    return GetText(QStringLiteral("anome"));
}

void TClientes::SetNome(const QString &value)
{
    SetText(QStringLiteral("anome"), value);
}

void TClientes::CarregarFoto(QImage &) {}

void TClientes::ValidarVendedor(Field &Sender)
{
    ValidarVendedorCorretor(Sender, false);
}

void TClientes::ValidarCorretor(Field &Sender)
{
    ValidarVendedorCorretor(Sender, true);
}

// Checks run in this order: the code exists in vendedores, the seller is not inactive, and the
// type matches. The first failure raises.
void TClientes::ValidarVendedorCorretor(Field &Sender, bool corretor)
{
    if (m_pularValidacao || Sender.isNull())
        return;
    const QVariantMap linha = ConsultarLinha(
        qryDados->database(),
        qryDados->transaction(),
        QStringLiteral(
            "select atipo_vendedor, inativo from vendedores where acodvendedor = :acodvendedor"),
        {{QStringLiteral("acodvendedor"), Sender.value()}});
    if (linha.isEmpty())
        throw uAppCore::EValidationError(
            corretor ? QStringLiteral("Corretor não cadastrado e/ou inválido.")
                     : QStringLiteral("Vendedor não cadastrado e/ou inválido."));
    if (linha.value(QStringLiteral("INATIVO")).toString() == QLatin1String("T"))
        throw uAppCore::EValidationError(
            corretor ? QStringLiteral("Corretor inativo, escolha outro e tente novamente.")
                     : QStringLiteral("Vendedor inativo. Escolha outro e tente novamente."));
    const QString tipo = linha.value(QStringLiteral("ATIPO_VENDEDOR")).toString().trimmed();
    // A seller's code given as broker, or the reverse, fails here, as does a type that is empty.
    if (tipo != (corretor ? QLatin1String("C") : QLatin1String("V")))
        throw uAppCore::EValidationError(
            corretor ? QStringLiteral("O código informado não corresponde a um corretor, verifique "
                                      "e tente novamente.")
                     : QStringLiteral("O código informado não corresponde a um vendedor. Verifique "
                                      "e tente novamente."));
}

// Hashes the salt, then anome, acgc and acgf in that order; reordering them changes every digest.
// When called from dspDadosBeforeUpdateRecord, the row is the delta, so the values are those being
// written.
QString TClientes::CalcularMd5(const platform::db::DataSet &row)
{
    QString texto = kSaltMd5;
    for (const char *name : {"anome", "acgc", "acgf"}) {
        QString valor;
        TUtilidades::ValorCampoTexto(row.fieldByName(QString::fromLatin1(name)), valor);
        texto += valor;
    }
    return TCryptService::MD5(texto);
}

// The base handler runs first, then the required flags are cleared and formats and labels are
// applied.
void TClientes::qryDadosAfterOpen(platform::db::DataSet &dataSet)
{
    TPessoasSuite::qryDadosAfterOpen(dataSet);
    for (Field *f : dataSet.fields())
        f->setRequired(false);
    for (const Rotulo &r : kFormatos)
        if (Field *f = dataSet.findField(QString::fromLatin1(r.campo)))
            f->setDisplayFormat(QString::fromLatin1(r.rotulo));
    for (const Rotulo &r : kRotulos)
        if (Field *f = dataSet.findField(QString::fromLatin1(r.campo)))
            f->setDisplayLabel(QString::fromUtf8(r.rotulo));
}

void TClientes::cdsDadosAfterOpen()
{
    // The field validators belong to the fields the user edits, those of
    // the working data set.
    const auto hook = [this](const char *name, TValidarCampoEvent check) {
        HookValidator(cdsDados->findField(QString::fromLatin1(name)), check);
    };
    // The percentages, the municipality codes, the digit-only fields, the e-mails, the site, the
    // phones and the CEP each get their own validator.
    hook("ndescconv", &TValidadorCampos::ValidarPercentual);
    hook("perc_acrescimo", &TValidadorCampos::ValidarPercentual);
    hook("cod_municipio", &TValidadorCampos::ValidarMunicipio);
    hook("cod_municipio2", &TValidadorCampos::ValidarMunicipio);
    for (const char *name : {"nnumero", "nnumero2", "acgf"})
        hook(name, &TValidadorCampos::ValidarNumeros);
    hook("aemail", &TValidadorCampos::ValidarEmail);
    hook("email_nfe", &TValidadorCampos::ValidarEmail);
    hook("asite", &TValidadorCampos::ValidarURL);
    for (const char *name : {"afone", "afax", "acelular", "whatsapp"})
        hook(name, &TValidadorCampos::ValidarTelefone);
    hook("acep", &TValidadorCampos::ValidarCep);
}

// Every new row starts with these values; the flag columns hold the texts "T" and "F". nnumero and
// nnumero2 start at 0, so the null check in cdsDadosBeforePost passes unless the user clears them.
void TClientes::cdsDadosNewRecord()
{
    const auto set = [this](const char *name, const QVariant &value) {
        cdsDados->fieldByName(QString::fromLatin1(name))->setValue(value);
    };
    const QString falso = QStringLiteral("F");
    const QString verdadeiro = QStringLiteral("T");
    set("atipo", QStringLiteral("F"));
    set("dcadastro", QDate::currentDate());
    set("acodempresa", CodigoEmpresaAtual());
    for (const char *name : {"nlimitecredito", "nvalorultcompra", "nsaldo", "perc_acrescimo"})
        set(name, 0);
    set("tipo_cadastro", QStringLiteral("N"));
    set("lorgao_pub", falso);
    set("classe_abc", QStringLiteral("C"));
    set("lcliente_matriz", verdadeiro);
    set("linativo", falso);
    set("dia_pgto", 10);
    set("sempre_destaca_imposto", falso);
    set("cod_pais", QStringLiteral("1058"));
    set("cod_pais2", QStringLiteral("1058"));
    set("nnumero", 0);
    set("nnumero2", 0);
    set("bloqueado", falso);
    set("crt", QStringLiteral("3"));
    set("ind_ie", QStringLiteral("9"));
    set("qtde_dias_ger_cr_adm", 0);
    set("antecip_cr_auto_adm", falso);
    set("nao_destac_ref_prod_nfe", falso);
    set("tipo_parcelamento", QStringLiteral("S"));
}

// The checks run in order: street numbers, CNPJ, CPF, seller, broker, state registration, e-mails,
// then site. The first failure raises and the row is not posted. When validation is left out,
// nothing here runs, including the reduction of acgf to its digits.
void TClientes::cdsDadosBeforePost()
{
    if (m_pularValidacao)
        return;
    using uAppCore::EValidationError;
    Field *numero = cdsDados->fieldByName(QStringLiteral("nnumero"));
    Field *numero2 = cdsDados->fieldByName(QStringLiteral("nnumero2"));
    // A null number in either address raises; 0 passes, and only values below 0 are refused below.
    if (numero->isNull() || numero2->isNull())
        throw EValidationError(
            QStringLiteral("O campo número é requerido. Coloque pelo menos um 0(zero)"));
    if (numero->asInteger() < 0)
        throw EValidationError(QStringLiteral(
            "Número do endereço de faturamento inválido. Caso não tenha número informe 0(zero). "
            "Corrija e tente novamente."));
    if (numero2->asInteger() < 0)
        throw EValidationError(QStringLiteral(
            "Número do endereço de cobrança inválido. Caso não tenha número informe 0(zero). "
            "Corrija e tente novamente."));

    const QString cnpj = Texto(cdsDados->fieldByName(QStringLiteral("acgc")));
    // A blank CNPJ or CPF is not checked; only a filled one must be valid.
    if (!cnpj.trimmed().isEmpty() && !TCNPJ().IsValido(cnpj, false))
        throw EValidationError(QStringLiteral("CNPJ inválido. Corrija e tente novamente."));
    const QString cpf = Texto(cdsDados->fieldByName(QStringLiteral("acpf")));
    if (!cpf.trimmed().isEmpty() && !TCPF().IsValido(cpf, false))
        throw EValidationError(QStringLiteral("CPF inválido. Corrija e tente novamente."));

    // Unlike ValidarVendedorCorretor, this lookup reads only the type, so an inactive seller or
    // broker is not refused here.
    const auto tipoVendedor = [this](Field *field) {
        return ConsultarLinha(qryDados->database(),
                              qryDados->transaction(),
                              QStringLiteral("select atipo_vendedor from vendedores where "
                                             "acodvendedor = :acodvendedor"),
                              {{QStringLiteral("acodvendedor"), field->value()}});
    };
    Field *vendedor = cdsDados->fieldByName(QStringLiteral("vendedor_id"));
    if (!vendedor->isNull()) {
        const QVariantMap linha = tipoVendedor(vendedor);
        if (linha.isEmpty())
            throw EValidationError(
                QStringLiteral("Vendedor não cadastrado. Verifique e tente novamente"));
        // Any type other than "V", including a blank one, gets the message saying the code belongs
        // to a broker.
        if (linha.value(QStringLiteral("ATIPO_VENDEDOR")).toString().trimmed()
            != QLatin1String("V"))
            throw EValidationError(
                QStringLiteral("O código informado no campo VENDEDOR corresponde "
                               "a um corretor. Verifique e tente novamente"));
    }
    Field *corretor = cdsDados->fieldByName(QStringLiteral("corretor_id"));
    if (!corretor->isNull()) {
        const QVariantMap linha = tipoVendedor(corretor);
        if (linha.isEmpty())
            throw EValidationError(
                QStringLiteral("Corretor não cadastrado. Verifique e tente novamente"));
        if (linha.value(QStringLiteral("ATIPO_VENDEDOR")).toString().trimmed()
            != QLatin1String("C"))
            throw EValidationError(
                QStringLiteral("O código informado no campo CORRETOR corresponde "
                               "a um vendedor. Verifique e tente novamente"));
    }

    Field *ie = cdsDados->fieldByName(QStringLiteral("acgf"));
    if (!Texto(ie).trimmed().isEmpty()) {
        const QString digitos
            = TString::FilterChars(Texto(ie), TString::CharRange(u'0', u'9'), true);
        // The field is rewritten only when the digits-only text differs, so a value already made
        // of digits leaves the field unchanged.
        if (digitos != Texto(ie))
            ie->setValue(digitos);
    }

    for (const char *name : {"aemail", "email_nfe"}) {
        Field *f = cdsDados->fieldByName(QString::fromLatin1(name));
        // Each value is checked under its display name, so the error names the field as labelled
        // in qryDadosAfterOpen.
        TValidadorCampos::ValidarEmail(TCampoValidado::DoValor(f->displayName(), f->value()));
    }
    Field *site = cdsDados->fieldByName(QStringLiteral("asite"));
    TValidadorCampos::ValidarURL(TCampoValidado::DoValor(site->displayName(), site->value()));
}

// Neither lookup has a company condition, so duplicates are sought among all customers. On insert,
// any customer with the same CPF, or with the same CNPJ under the state registration criterion,
// refuses the row. On modify, the row's own old code is excluded, CPF is checked only when it
// changed, and CNPJ only when the CNPJ or the registration changed.
void TClientes::VerificarDuplicidade(ClientDataSet &delta, UpdateKind kind)
{
    Database *db = qryDados->database();
    Transaction *tr = qryDados->transaction();
    const QString cpfDuplicado = MensagemCpfDuplicado();
    const QString cnpjDuplicado = MensagemCnpjDuplicado();
    Field *cpf = delta.fieldByName(QStringLiteral("acpf"));
    Field *cnpj = delta.fieldByName(QStringLiteral("acgc"));
    Field *ie = delta.fieldByName(QStringLiteral("acgf"));

    if (kind == UpdateKind::Insert) {
        const QString textoCpf = Texto(cpf).trimmed();
        if (!textoCpf.isEmpty()
            && ContarMaiorQueZero(db,
                                  tr,
                                  QStringLiteral("select count(*) from cliente where acpf = :acpf"),
                                  {{QStringLiteral("acpf"), textoCpf}}))
            throw uAppCore::EValidationError(cpfDuplicado);
        const QString textoCnpj = Texto(cnpj).trimmed();
        // The map is handed to CriterioInscricaoEstadual with the registration text, and the same
        // map binds the statement that embeds the returned fragment.
        QVariantMap params{{QStringLiteral("acgc"), textoCnpj}};
        const QString criterioIe = CriterioInscricaoEstadual(Texto(ie), params);
        // A blank CNPJ skips the query even though the criterion was built.
        if (!textoCnpj.isEmpty()
            && ContarMaiorQueZero(db,
                                  tr,
                                  QStringLiteral("select count(*) from cliente c where acgc = "
                                                 ":acgc and %1")
                                      .arg(criterioIe),
                                  params))
            throw uAppCore::EValidationError(cnpjDuplicado);
        return;
    }

    // The old code identifies the customer's own stored row, so that row is excluded from its
    // duplicate counts.
    const QVariant codigo = delta.fieldByName(QStringLiteral("acodcliente"))->oldValue();
    if (cpf->isChanged() && !Texto(cpf).trimmed().isEmpty()
        && ContarMaiorQueZero(db,
                              tr,
                              QStringLiteral("select count(*) from cliente where acpf = :acpf and "
                                             "acodcliente <> :acodcliente"),
                              {{QStringLiteral("acpf"), Texto(cpf).trimmed()},
                               {QStringLiteral("acodcliente"), codigo}}))
        throw uAppCore::EValidationError(cpfDuplicado);
    // The new value of each, or the stored one when it did not change; as on
    // insert, customers without a CNPJ are not compared.
    const QString textoCnpj = Texto(cnpj).trimmed();
    if ((cnpj->isChanged() || ie->isChanged()) && !textoCnpj.isEmpty()) {
        QVariantMap params{{QStringLiteral("acodcliente"), codigo},
                           {QStringLiteral("acgc"), textoCnpj}};
        const QString criterioIe = CriterioInscricaoEstadual(Texto(ie), params);
        if (ContarMaiorQueZero(db,
                               tr,
                               QStringLiteral("select count(*) from cliente c where acodcliente <> "
                                              ":acodcliente and acgc = :acgc and %1")
                                   .arg(criterioIe),
                               params))
            throw uAppCore::EValidationError(cnpjDuplicado);
    }
}

void TClientes::dspDadosBeforeUpdateRecord(DataSetProvider &provider,
                                           platform::db::DataSet *source,
                                           ClientDataSet &delta,
                                           UpdateKind kind,
                                           bool &applied)
{
    // The base handler runs first; a delete then skips the duplicate checks, the code and the
    // digest.
    TPessoasSuite::dspDadosBeforeUpdateRecord(provider, source, delta, kind, applied);
    if (kind == UpdateKind::Delete)
        return;
    VerificarDuplicidade(delta, kind);
    if (kind == UpdateKind::Insert) {
        Field *codigo = delta.fieldByName(QStringLiteral("acodcliente"));
        // A code the client supplied is kept; only a null one is taken from clientes_idgen.
        if (codigo->isNull())
            codigo->setNewValue(ProximoValorGerador(
                qryDados->database(), qryDados->transaction(), QStringLiteral("clientes_idgen")));
        // Runs after the code is set, so the ledger account is made for the code being inserted.
        if (ContabilidadeAutomatica())
            TContasContabeis::ContaAutomaticaCliente(
                qryDados->database(), qryDados->transaction(), codigo->asInteger());
    }
    // The digest of the row as it is written.
    delta.fieldByName(QStringLiteral("md5"))->setNewValue(CalcularMd5(delta));
}

void TClientes::dspDadosAfterUpdateRecord(platform::db::DataSet *,
                                          ClientDataSet &delta,
                                          UpdateKind kind)
{
    // Only modifications reach the supplier; an insert creates no supplier row.
    if (kind != UpdateKind::Modify)
        return;
    // Supplier rows whose cliente_id equals the customer's old code receive the columns paired in
    // kCopiaFornecedor.
    AtualizarVinculado(qryDados->database(),
                       qryDados->transaction(),
                       delta,
                       kCopiaFornecedor,
                       QStringLiteral("fornecedor"),
                       QStringLiteral("cliente_id"),
                       delta.fieldByName(QStringLiteral("acodcliente"))->oldValue());
}

// --- process-wide instance ------------------------------------------------------------

namespace {
// Not owned here; it is null until SetClientes stores an instance.
TClientes *g_instanciaClientes = nullptr;
}

TClientes *Clientes()
{
    return g_instanciaClientes;
}

TClientes *SetClientes(TClientes *instance)
{
    // Returning the previous pointer lets the caller free it or put it back.
    TClientes *previous = g_instanciaClientes;
    g_instanciaClientes = instance;
    return previous;
}
