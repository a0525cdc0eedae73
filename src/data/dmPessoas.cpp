/*
 * Maps the person fields of the active record to named text columns through the inherited SetText
 * and GetText. It loads the record's photo blob into an image, falling back to a placeholder, and
 * sets the tax-number edit masks each time qryDados opens. The constructor hooks the after-open
 * event to the virtual handler, so a descendant's override runs on every open; the users register
 * calls this version first.
 */
#include "src/data/dmPessoas.h"

#include "lib/core/uLoggerImpl.h"
#include "src/data/dmImageLists.h"

TPessoas::TPessoas(QObject *owner)
    : TAddrBizObj(owner)
{
    // The lambda calls the virtual method, so the most derived override runs on each open, not
    // only this class's version.
    qryDados->afterOpen = [this](platform::db::DataSet &ds) {
        qryDadosAfterOpen(ds);
    };
}

void TPessoas::SetRazaoSocial(const QString &value)
{
    SetText(QStringLiteral("ARazaoSocial"), value);
}
QString TPessoas::GetRazaoSocial()
{
    return GetText(QStringLiteral("ARazaoSocial"));
}
void TPessoas::SetFantasia(const QString &value)
{
    SetText(QStringLiteral("AFantasia"), value);
}
QString TPessoas::GetFantasia()
{
    return GetText(QStringLiteral("AFantasia"));
}
void TPessoas::SetApelido(const QString &value)
{
    SetText(QStringLiteral("AApelido"), value);
}
QString TPessoas::GetApelido()
{
    return GetText(QStringLiteral("AApelido"));
}
void TPessoas::SetTipo(const QString &value)
{
    SetText(QStringLiteral("ATipo"), value);
}
QString TPessoas::GetTipo()
{
    return GetText(QStringLiteral("ATipo"));
}
void TPessoas::SetCgc(const QString &value)
{
    SetText(QStringLiteral("ACGC"), value);
}
QString TPessoas::GetCgc()
{
    return GetText(QStringLiteral("ACGC"));
}
void TPessoas::SetCgf(const QString &value)
{
    SetText(QStringLiteral("ACGF"), value);
}
QString TPessoas::GetCgf()
{
    return GetText(QStringLiteral("ACGF"));
}
void TPessoas::SetCpf(const QString &value)
{
    SetText(QStringLiteral("ACPF"), value);
}
QString TPessoas::GetCpf()
{
    return GetText(QStringLiteral("ACPF"));
}
void TPessoas::SetRg(const QString &value)
{
    SetText(QStringLiteral("ARG"), value);
}
QString TPessoas::GetRg()
{
    return GetText(QStringLiteral("ARG"));
}
void TPessoas::SetObservacoes(const QString &value)
{
    SetText(QStringLiteral("Observacoes"), value);
}
QString TPessoas::GetObservacoes()
{
    return GetText(QStringLiteral("Observacoes"));
}
void TPessoas::SetCodBanco(const QString &value)
{
    SetText(QStringLiteral("ACodBanco"), value);
}
QString TPessoas::GetCodBanco()
{
    return GetText(QStringLiteral("ACodBanco"));
}
void TPessoas::SetAgencia(const QString &value)
{
    SetText(QStringLiteral("AAgencia"), value);
}
QString TPessoas::GetAgencia()
{
    return GetText(QStringLiteral("AAgencia"));
}
void TPessoas::SetConta(const QString &value)
{
    SetText(QStringLiteral("AConta"), value);
}
QString TPessoas::GetConta()
{
    return GetText(QStringLiteral("AConta"));
}

void TPessoas::CarregarFoto(QImage &picture)
{
    GetLogger()->Debug(QStringLiteral("Carregando foto do usuário..."));
    // The photo comes from the column of the record the dataset is currently positioned on.
    platform::db::Field *foto = GetDataSet()->fieldByName(QStringLiteral("GFoto"));
    QImage loaded;
    // A stored photo that is no image shows the placeholder too; the blob
    // stays as it is.
    if (!foto->isNull() && !loaded.loadFromData(foto->asBytes()))
        GetLogger()->Warn(QStringLiteral("A foto gravada não é uma imagem válida"));
    // Reached both for a null blob and for a blob that could not be decoded; with no image-list
    // module the result is a null QImage.
    if (loaded.isNull())
        loaded = ImageLists() ? ImageLists()->imgSemFotoUsuario.Image(0) : QImage();
    // The caller's image is replaced on every path; it is never left holding its earlier contents.
    picture = loaded;
    GetLogger()->Debug(QStringLiteral("Foto carregada com sucesso"));
}

void TPessoas::qryDadosAfterOpen(platform::db::DataSet &dataSet)
{
    // findField lets a dataset opened without these columns skip the mask instead of failing; the
    // masks are set again on every open.
    if (platform::db::Field *cnpj = dataSet.findField(QStringLiteral("ACGC")))
        cnpj->setEditMask(QStringLiteral("99.999.999/9999-99;0;_"));
    if (platform::db::Field *cpf = dataSet.findField(QStringLiteral("ACPF")))
        cpf->setEditMask(QStringLiteral("999.999.999-99;0;_"));
}
