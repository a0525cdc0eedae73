// ctest-labels: db
// Operators, their groups and the rights loaded for the operator the users
// object is positioned on.

#include "lib/core/kxFunc.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uConstantes.h"
#include "src/data/dmUsuarios.h"
#include "tests/support/services/ServicesDatabase.h"

#include <gtest/gtest.h>

using testsupport::services::ServicesTest;

namespace {

// Fixture for the operator tests; each test gets its own TUsuarios, while the operators, groups
// and rights rows below are committed once for the whole suite. Operator 1 (ADMINISTRADOR,
// password "admin") is not inserted here; the tests expect it to be in the database already.
class Usuarios : public ServicesTest
{
public:
    // The rights loader reads in a session of its own: the operators, groups
    // and rights it must see are committed once for the suite.
    static void SetUpTestSuite()
    {
        // The base suite setup runs before the inserts so that database() is ready to take them.
        ServicesTest::SetUpTestSuite();
        // Operator 0 is MASTER and operator 20 is an inactive non-supervisor; 30 and 31 have tipo
        // 'G', so they are groups, and 20 belongs to both. The rights rows are the inputs traced
        // in RightsAreTheUnionOfOwnAndGroupRights. Operator 20's lacessar 'F' on VEICULOS shows
        // that an operator's own 'F' does not cancel a group's 'T'.
        const char *const statements[] = {
            "insert into usuarios (acodusuario, anomeusuario, acodempresa, tipo, inativo) values "
            "(0, 'MASTER', '1', 'U', 'F')",
            "insert into usuarios (acodusuario, anomeusuario, acodempresa, tipo, inativo, "
            "lsupervisor) values (20, 'maria', '1', 'U', 'T', 'F')",
            "insert into usuarios (acodusuario, anomeusuario, acodempresa, tipo) values "
            "(30, 'EMISSORES', '1', 'G')",
            "insert into usuarios (acodusuario, anomeusuario, acodempresa, tipo) values "
            "(31, 'CADASTROS', '1', 'G')",
            "insert into usuarios_grupos (usuario_id, grupo_id) values (20, 30)",
            "insert into usuarios_grupos (usuario_id, grupo_id) values (20, 31)",
            "insert into tabperm (acodusuario, acodprograma, lconsultar) values (20, 'MDFE', 'T')",
            "insert into tabperm (acodusuario, acodprograma, lacessar) values (20, "
            "'CHAVE_INEXISTENTE', 'T')",
            "insert into tabperm (acodusuario, acodprograma, lacessar) values (20, 'VEICULOS', "
            "'F')",
            "insert into tabperm (acodusuario, acodprograma, lgravar) values (30, 'MDFE', 'T')",
            "insert into tabperm (acodusuario, acodprograma, lgravar) values (30, 'ENVIAR_MDFE', "
            "'T')",
            "insert into tabperm (acodusuario, acodprograma, lincluir) values (30, 'VEICULOS', "
            "'T')",
            "insert into tabperm (acodusuario, acodprograma, lexcluir, lacessar) values "
            "(31, 'VEICULOS', 'T', 'T')",
        };
        // Each statement runs in turn; because they are committed, the rights loader's own session
        // sees them.
        for (const char *sql : statements)
            database().execute(QString::fromLatin1(sql));
    }

protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // A new object for each test, so the position, edit state, loaded rights and event handler
        // of one test never reach the next.
        usuarios = TBizObj::New<TUsuarios>(nullptr);
    }

    // Counts the log_sys rows of tipo '04', which a password change adds, as
    // OnlyAPasswordChangeIsAudited shows.
    int events()
    {
        return scalar(QStringLiteral("select count(*) from log_sys where tipo = '04'")).toInt();
    }
    QString lastEvent()
    {
        // Ordered by id descending so that the first row is the newest event.
        return scalar(QStringLiteral(
                          "select observacoes from log_sys where tipo = '04' order by id desc"))
            .toString();
    }

    std::shared_ptr<TUsuarios> usuarios;
};

// A right's flags are the OR of the operator's own bits and every group's bits for the same key.
// For MDFE: own lconsultar gives Consultar, group 30's lgravar gives Alterar, so the result is
// Consultar|Alterar.
TEST_F(Usuarios, RightsAreTheUnionOfOwnAndGroupRights)
{
    ASSERT_TRUE(usuarios->Find(20));
    const TPermissoes &rights = usuarios->Permissoes();
    const struct
    {
        const char *key;
        qint32 flags;
    } expected[] = {
        // own consult plus a group's alter
        {"MDFE", TPermissao::FlagConsultar() | TPermissao::FlagAlterar()},
        // only through a group
        {"ENVIAR_MDFE", TPermissao::FlagAlterar()},
        // denied to the operator, granted by one group, plus another group's bits
        {"VEICULOS",
         TPermissao::FlagAcessar() | TPermissao::FlagIncluir() | TPermissao::FlagExcluir()},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.key);
        // Find returns a null pointer for a key the loaded rights lack, so the ASSERT stops before
        // dereferencing it.
        IPermissaoPtr entry = rights.Find(QLatin1String(e.key));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetFlags(), e.flags);
    }
    // A stored key the catalogue does not know is ignored.
    EXPECT_EQ(rights.Find(QStringLiteral("CHAVE_INEXISTENTE")), nullptr);
    // Three keys: MDFE, ENVIAR_MDFE and VEICULOS. CHAVE_INEXISTENTE is dropped, so it is not
    // counted.
    EXPECT_EQ(rights.Count(), 3);
    EXPECT_TRUE(rights.PodeAlterar(QStringLiteral("ENVIAR_MDFE")));
    // No row grants the print bit for MDFE, so the union still lacks it.
    EXPECT_FALSE(rights.PodeImprimir(QStringLiteral("MDFE")));
    // The catalogue itself is not changed by the copies.
    EXPECT_EQ(PermissoesCatalogo().Find(QStringLiteral("MDFE"))->GetFlags(), 0);
}

// Operator 0 gets an entry for every key in the catalogue, each carrying all flags, whatever rows
// tabperm holds.
TEST_F(Usuarios, MasterOperatorHasEveryRightOfTheCatalogue)
{
    ASSERT_TRUE(usuarios->Find(0));
    const TPermissoes &rights = usuarios->Permissoes();
    EXPECT_EQ(rights.Count(), PermissoesCatalogo().Count());
    EXPECT_TRUE(rights.PodeExcluir(QStringLiteral("CANCELAR_MDFE")));
    EXPECT_TRUE(rights.PodeAcessar(QStringLiteral("ALT_AMB_MDFE")));
    // The first entry has the full mask, not just one of the bits.
    EXPECT_EQ(rights.Get(0)->GetFlags(), TPermissao::TodasAsFlags());
}

TEST_F(Usuarios, RightsLoadedEventAndSwitchingLoadingOff)
{
    int loaded = 0;
    // The handler checks that the sender is the object that loaded the rights.
    usuarios->SetOnPermissoesCarregadas([&](QObject *sender) {
        EXPECT_EQ(sender, usuarios.get());
        ++loaded;
    });
    ASSERT_TRUE(usuarios->Find(20));
    // Finding operator 20 loads its rights and fires the event once.
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(usuarios->Permissoes().Count(), 3);

    // With loading off, Find keeps the rights it already has.
    usuarios->SetCarregarPermissoes(false);
    ASSERT_TRUE(usuarios->Find(0));
    // Still 3, which are operator 20's rights; had they loaded, operator 0 would bring the whole
    // catalogue.
    EXPECT_EQ(usuarios->Permissoes().Count(), 3);
    // An empty result is no operator: nothing is loaded, nothing fires.
    ASSERT_FALSE(usuarios->Find(QVariant()));
    // The count reaches 2 because Find(0) still fired the event even with loading off; the empty
    // Find added nothing.
    EXPECT_EQ(loaded, 2);
}

// Find, CheckExist and FindAll see only rows of tipo 'U' for the company m_empresas is positioned
// on.
TEST_F(Usuarios, FindIsLimitedToOperatorsOfTheCurrentCompany)
{
    EXPECT_TRUE(usuarios->Find(1));
    EXPECT_FALSE(usuarios->Find(30)); // a group
    // CheckExist finds an inactive operator, but not a group.
    EXPECT_TRUE(usuarios->CheckExist(20));
    EXPECT_FALSE(usuarios->CheckExist(31));
    execute(QStringLiteral("insert into cademp (acodemp, arazaosocial) values (2, 'OUTRA')"));
    // Moving m_empresas to company 2 changes the scope of every later search of usuarios.
    ASSERT_TRUE(m_empresas->Find(2));
    EXPECT_FALSE(usuarios->Find(1));
    EXPECT_FALSE(usuarios->FindAll(QStringLiteral("ANOMEUSUARIO")));
    ASSERT_TRUE(m_empresas->Find(1));
    ASSERT_TRUE(usuarios->FindAll(QStringLiteral("ANOMEUSUARIO")));
    // Company 1 has three operators: 0 MASTER, 1 ADMINISTRADOR and 20 maria. Ordered by
    // ANOMEUSUARIO, the object stands on ADMINISTRADOR.
    EXPECT_EQ(usuarios->RecordCount(), 3);
    EXPECT_EQ(usuarios->GetNome(), QStringLiteral("ADMINISTRADOR"));
}

TEST_F(Usuarios, NameSearches)
{
    // FindByName upper-cases the typed name; the duplicate check ignores case.
    EXPECT_TRUE(usuarios->FindByName(QStringLiteral("administrador")));
    // "maria" is upper-cased to "MARIA", which does not match the lower-case name that was stored.
    EXPECT_FALSE(usuarios->FindByName(QStringLiteral("maria")));
    EXPECT_TRUE(usuarios->ExisteUsuarioComNome(QStringLiteral("Maria")));
    EXPECT_TRUE(usuarios->ExisteUsuarioComNome(QStringLiteral("ADMINISTRADOR")));
    EXPECT_FALSE(usuarios->ExisteUsuarioComNome(QStringLiteral("EMISSORES"))); // a group
    // A name that carries quote characters and an always-true condition matches no operator.
    EXPECT_FALSE(usuarios->ExisteUsuarioComNome(QStringLiteral("x' or '1' = '1")));
}

TEST_F(Usuarios, SeededOperatorLogsOnWithTheDemoPassword)
{
    ASSERT_TRUE(usuarios->Find(1));
    EXPECT_EQ(usuarios->GetSenha(), QStringLiteral("admin"));
    // The seeded administrator is a supervisor and active; operator 20 was inserted with inativo
    // 'T'.
    EXPECT_TRUE(usuarios->IsSupervisor());
    EXPECT_FALSE(usuarios->IsInativo());
    ASSERT_TRUE(usuarios->Find(20));
    EXPECT_TRUE(usuarios->IsInativo());
}

TEST_F(Usuarios, PasswordIsStoredScrambled)
{
    ASSERT_TRUE(usuarios->Find(20));
    usuarios->Edit();
    // '@' at the third position scrambles to a blank that must survive.
    const QString password = QStringLiteral("ab@Çd9");
    usuarios->SetSenha(password);
    usuarios->Save();
    // The column holds ScrambleText of the password, compared as Latin-1 bytes; reading it back
    // through GetSenha gives the plain text again.
    EXPECT_EQ(scalar(QStringLiteral("select asenha from usuarios where acodusuario = 20"))
                  .toString()
                  .toLatin1(),
              ScrambleText(password));
    ASSERT_TRUE(usuarios->Find(20));
    EXPECT_EQ(usuarios->GetSenha(), password);
}

TEST_F(Usuarios, TooLongPasswordOrNameIsRefusedNotCut)
{
    ASSERT_TRUE(usuarios->Find(20));
    const QString senhaAntes = usuarios->GetSenha();
    usuarios->Edit();
    // Exactly the column's length is kept whole.
    usuarios->SetSenha(QStringLiteral("0123456789"));
    usuarios->SetNome(QString(30, QLatin1Char('N')));
    try {
        // One character over the width throws EValidationError and leaves the field as it was,
        // instead of cutting the value.
        usuarios->SetSenha(QStringLiteral("0123456789a"));
        ADD_FAILURE() << "a password of 11 characters was taken";
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("A senha pode ter no máximo 10 caracteres"));
    }
    try {
        usuarios->SetNome(QString(31, QLatin1Char('M')));
        ADD_FAILURE() << "a name of 31 characters was taken";
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("O nome do usuário pode ter no máximo 30 caracteres"));
    }
    // This saves the 10-character password and the 30-character name, so the refused values were
    // never stored.
    usuarios->Save();
    ASSERT_TRUE(usuarios->Find(20));
    EXPECT_EQ(usuarios->GetSenha(), QStringLiteral("0123456789"));
    EXPECT_EQ(usuarios->GetNome(), QString(30, QLatin1Char('N')));
    // Shows that the save really changed operator 20's password.
    EXPECT_NE(senhaAntes, usuarios->GetSenha());
}

TEST_F(Usuarios, OnlyAPasswordChangeIsAudited)
{
    const int before = events();
    ASSERT_TRUE(usuarios->Find(20));
    usuarios->Edit();
    // Changing another field, such as the address, adds no audit row.
    usuarios->SetEndereco(QStringLiteral("RUA NOVA, 10"));
    usuarios->Save();
    EXPECT_EQ(events(), before);

    // Nobody logged on: the operator changed his own password.
    usuarios->Edit();
    usuarios->SetSenha(QStringLiteral("nova"));
    usuarios->Save();
    EXPECT_EQ(events(), before + 1);
    EXPECT_EQ(lastEvent(),
              QStringLiteral("A senha do usuário (20-maria) foi alterada por (20-maria)"));
    // acodusuario in the event is the operator who made the change; with nobody logged on, that is
    // operator 20 itself.
    EXPECT_EQ(
        scalar(QStringLiteral("select acodusuario from log_sys where tipo = '04' order by id desc"))
            .toInt(),
        20);

    // The administrator logged on changes it.
    auto logged = TBizObj::New<TUsuarios>(nullptr);
    // The logged-on object only supplies an identity, so its rights are not loaded.
    logged->SetCarregarPermissoes(false);
    ASSERT_TRUE(logged->Find(1));
    // Makes operator 1 the logged-on operator for the save below. It is reset to nullptr right
    // after, so later tests see nobody logged on.
    SetUsuarios(logged.get());
    usuarios->Edit();
    usuarios->SetSenha(QStringLiteral("outra"));
    usuarios->Save();
    SetUsuarios(nullptr);
    EXPECT_EQ(events(), before + 2);
    // The text names the target and then the author, each as code-name.
    EXPECT_EQ(lastEvent(),
              QStringLiteral("A senha do usuário (20-maria) foi alterada por (1-ADMINISTRADOR)"));
    EXPECT_EQ(
        scalar(QStringLiteral("select acodusuario from log_sys where tipo = '04' order by id desc"))
            .toInt(),
        1);
}

// Insert fills in the defaults checked below; the code is only given out when the record is saved.
TEST_F(Usuarios, NewOperatorTakesDefaultsAndACodeFromTheGenerator)
{
    usuarios->Insert();
    EXPECT_EQ(usuarios->FieldByName("tipo")->asString(), QStringLiteral("U"));
    EXPECT_EQ(usuarios->FieldByName("acodempresa")->asString(), QStringLiteral("1"));
    EXPECT_EQ(usuarios->FieldByName("lsupervisor")->asString(), QStringLiteral("F"));
    EXPECT_EQ(usuarios->FieldByName("inativo")->asString(), QStringLiteral("F"));
    EXPECT_EQ(usuarios->FieldByName("protegido")->asString(), QStringLiteral("F"));
    EXPECT_EQ(usuarios->FieldByName("updated")->asString(), QStringLiteral("T"));
    usuarios->SetNome(QStringLiteral("JOAO"));
    usuarios->SetSenha(QStringLiteral("1234"));
    usuarios->Save();
    const int code = usuarios->GetCodigo().toInt();
    // A code of 2 or more that is not 20 cannot collide with the seeded operators 0, 1 and 20.
    EXPECT_GE(code, 2);
    EXPECT_NE(code, 20);
    // The code is passed as the bound parameter :c.
    EXPECT_EQ(scalar(QStringLiteral("select anomeusuario from usuarios where acodusuario = :c"),
                     {{"c", code}})
                  .toString(),
              QStringLiteral("JOAO"));
}

TEST_F(Usuarios, DuplicateNameIsRefusedWhateverTheCase)
{
    const int before = scalar(QStringLiteral("select count(*) from usuarios")).toInt();
    usuarios->Insert();
    usuarios->SetNome(QStringLiteral("Administrador"));
    try {
        // Saving a name that differs only in case from ADMINISTRADOR throws, and the message is
        // checked.
        usuarios->Save();
        FAIL() << "saved";
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Já existe um usuário com este mesmo nome."));
    }
    // The row count did not change, so the refused save inserted nothing.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from usuarios")).toInt(), before);
}

TEST_F(Usuarios, RenamingOntoAnotherOperatorsNameIsRefused)
{
    ASSERT_TRUE(usuarios->Find(20));
    usuarios->Edit();
    usuarios->SetNome(QStringLiteral("administrador"));
    EXPECT_THROW(usuarios->Save(), uAppCore::EValidationError);
    // Cancel drops the refused edit, so the stored name is still "maria".
    usuarios->Cancel();
    EXPECT_EQ(scalar(QStringLiteral("select anomeusuario from usuarios where acodusuario = 20"))
                  .toString(),
              QStringLiteral("maria"));

    // The operator's own name in other letters is no clash.
    ASSERT_TRUE(usuarios->Find(20));
    usuarios->Edit();
    usuarios->SetNome(QStringLiteral("MARIA"));
    // The duplicate check skips the operator's own record, so changing only the case of its own
    // name is allowed.
    EXPECT_NO_THROW(usuarios->Save());
    EXPECT_EQ(scalar(QStringLiteral("select anomeusuario from usuarios where acodusuario = 20"))
                  .toString(),
              QStringLiteral("MARIA"));
}

// Group memberships live in the qryGrupos detail dataset and are written when the operator is
// saved.
TEST_F(Usuarios, GroupChangesAreSavedWithTheOperator)
{
    ASSERT_TRUE(usuarios->Find(1));
    EXPECT_EQ(usuarios->qryGrupos->recordCount(), 0);
    usuarios->qryGrupos->append();
    // append fills usuario_id from the current operator (1).
    EXPECT_EQ(usuarios->qryGrupos->fieldByName("usuario_id")->asInteger(), 1);
    usuarios->qryGrupos->fieldByName("grupo_id")->setAsInteger(30);
    usuarios->qryGrupos->post();
    // Posting a detail row puts the operator's own dataset into edit state, so the Save below
    // writes both.
    EXPECT_TRUE(IsDataSetEditing(*usuarios->GetDataSet()));
    usuarios->Save();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from usuarios_grupos where usuario_id = 1 and "
                                    "grupo_id = 30"))
                  .toInt(),
              1);
}

} // namespace
