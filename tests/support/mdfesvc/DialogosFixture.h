#pragma once

// The ground of the MDF-e dialogs in tests: the services' ground, a logged
// operator holding only the rights a test grants, the error boxes the
// dialogs showed, and a few states with their municipalities.

#include "tests/support/mdfesvc/ServicosFixture.h"

#include <QStringList>

#include <memory>

class TUsuarios;

namespace mdfesvc {

class DialogosTest : public ServicosTest
{
public:
    // Adds RJ (3304557 RIO DE JANEIRO, 3301009 CAMPOS) and SP (3550308 SAO
    // PAULO) to the regions and municipalities.
    static void SetUpTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    // The operator gets these flags (TPermissao) on the key.
    void conceder(const QString &chave, qint32 flags);
    // Another operator, without any right, takes the place of the first.
    void novoOperador();
    // The texts of the error boxes shown, in order.
    QStringList erros() const;

private:
    std::shared_ptr<TUsuarios> m_usuarios;
};

} // namespace mdfesvc
