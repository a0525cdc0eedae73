/*
 * Extends the services fixture for dialog tests. The suite seeds two states and three
 * municipalities. Each test installs a fresh operator whose permissions are not loaded, so only
 * rights granted through conceder apply. erros picks the error boxes out of the recorded message
 * boxes.
 */
#include "tests/support/mdfesvc/DialogosFixture.h"

#include "lib/core/uPermissoes.h"
#include "src/data/dmUsuarios.h"

namespace mdfesvc {

void DialogosTest::SetUpTestSuite()
{
    // The base suite must run first, because db() only exists after it.
    ServicosTest::SetUpTestSuite();
    db().execute(QStringLiteral("insert into regioes (auf, acoduf, anomeuf) values "
                                "('RJ', '33', 'RIO DE JANEIRO')"));
    db().execute(QStringLiteral("insert into regioes (auf, acoduf, anomeuf) values "
                                "('SP', '35', 'SAO PAULO')"));
    const char *cidades[][3] = {{"3304557", "RIO DE JANEIRO", "33"},
                                {"3301009", "CAMPOS", "33"},
                                {"3550308", "SAO PAULO", "35"}};
    for (const auto &c : cidades)
        db().execute(QStringLiteral("insert into cidade (cidade_cod_ibge, cidade_descricao, "
                                    "uf_cod_ibge) values (?, ?, ?)"),
                     {QString::fromUtf8(c[0]), QString::fromUtf8(c[1]), QString::fromUtf8(c[2])});
}

void DialogosTest::SetUp()
{
    ServicosTest::SetUp();
    novoOperador();
}

void DialogosTest::TearDown()
{
    // Unregisters the global before dropping the fixture's reference, so nothing global points at
    // a freed object.
    SetUsuarios(nullptr);
    m_usuarios.reset();
    ServicosTest::TearDown();
}

void DialogosTest::novoOperador()
{
    auto usuarios = TBizObj::New<TUsuarios>(nullptr);
    // Permissions are not read from the database, so the list starts empty.
    usuarios->SetCarregarPermissoes(false);
    SetUsuarios(usuarios.get());
    m_usuarios = usuarios;
}

void DialogosTest::conceder(const QString &chave, qint32 flags)
{
    // The key doubles as the permission's third constructor argument.
    m_usuarios->Permissoes().Add(std::make_shared<TPermissao>(chave, flags, chave));
}

QStringList DialogosTest::erros() const
{
    QStringList textos;
    for (const testsupport::AskedMessageBox &box : ui->messageBoxes())
        if (box.icon == ui::MessageIcon::Error)
            textos << box.text;
    return textos;
}

} // namespace mdfesvc
