// The document model: factory, initial state, collections and the texts
// cleaned on assignment.

#include "lib/core/uAppCore.h"
#include "src/fiscal/uMDFe.h"

#include <gtest/gtest.h>

namespace {

// Tests the MDF-e document model made by TMDFeFactory. Only layout 3 yields an object, and that
// object is a TMDFe; every other layout raises EArgumentoInvalido. A new document starts with
// empty texts, zero numbers, fixed enumeration defaults and empty collections. Nested collections
// return references to the items they store, and an out-of-range index raises EListError. Eight
// issuer and additional-information texts are cleaned when they are assigned, while other texts
// keep their raw value. Each test builds its own document, so the tests share no state.
TEST(MDFeFactory, OnlyLayoutThree)
{
    const auto mdfe = TMDFeFactory::CreateMDFe(3);
    ASSERT_TRUE(mdfe);
    EXPECT_NE(dynamic_cast<TMDFe *>(mdfe.get()), nullptr);
    // Layouts next to the supported one, and a negative one, must raise EArgumentoInvalido with
    // the message checked below; if an object is returned instead, ADD_FAILURE reports it.
    for (int layout : {0, 1, 2, 4, -3}) {
        SCOPED_TRACE(layout);
        try {
            // The result is discarded because the test only checks whether the call throws.
            TMDFeFactory::CreateMDFe(layout);
            ADD_FAILURE() << "created";
        } catch (const uAppCore::EArgumentoInvalido &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Versão de Layout MDF-e não suportado"));
        }
    }
}

TEST(MDFeModel, NewDocumentIsEmpty)
{
    const auto mdfe = TMDFeFactory::CreateMDFe(3);
    EXPECT_TRUE(mdfe->infMDFe.ID.isEmpty());
    EXPECT_EQ(mdfe->Ide.cUF, 0);
    EXPECT_EQ(mdfe->Ide.dhEmi, 0);
    // Enumerations do not start unset: each one holds the specific enumerator checked on these
    // lines.
    EXPECT_EQ(mdfe->Ide.tpAmb, taProducao);
    EXPECT_EQ(mdfe->Ide.tpEmis, teNormal);
    EXPECT_EQ(mdfe->Ide.InfMunCarrega.Count(), 0);
    EXPECT_EQ(mdfe->Ide.InfPercurso.Count(), 0);
    EXPECT_TRUE(mdfe->Emit.xNome.value().isEmpty());
    EXPECT_EQ(mdfe->Emit.EnderEmit.CEP, 0);
    EXPECT_EQ(mdfe->InfModal.Rodo.veicTracao.condutor.Count(), 0);
    EXPECT_EQ(mdfe->InfModal.Rodo.veicTracao.tpRod, trTruck);
    EXPECT_EQ(mdfe->InfModal.Rodo.infANTT.valePed.disp.Count(), 0);
    // categCombVeic is optional and starts with no value, unlike the enumerations above, which
    // start with a default.
    EXPECT_FALSE(mdfe->InfModal.Rodo.infANTT.valePed.categCombVeic.has_value());
    EXPECT_EQ(mdfe->InfModal.Aquav.tpNav, tnInterior);
    EXPECT_EQ(mdfe->InfModal.Ferrov.vag.Count(), 0);
    EXPECT_EQ(mdfe->infDoc.infMunDescarga.Count(), 0);
    EXPECT_EQ(mdfe->seg.Count(), 0);
    EXPECT_EQ(mdfe->Total.vCarga, 0);
    EXPECT_EQ(mdfe->Total.cUnid, umtKilo);
    EXPECT_EQ(mdfe->Lacres.Count(), 0);
    EXPECT_EQ(mdfe->AutXML.Count(), 0);
    EXPECT_TRUE(mdfe->InfAdic.infCpl.value().isEmpty());
    EXPECT_TRUE(mdfe->infRespTec.CNPJ.isEmpty());
    EXPECT_TRUE(mdfe->infMDFeSupl.qrCodMDFe.isEmpty());
    EXPECT_EQ(mdfe->prodPred.tpCarga, tcGranelSolido);
}

TEST(MDFeModel, CollectionsOwnTheirItems)
{
    const auto mdfe = TMDFeFactory::CreateMDFe(3);
    TinfMunDescargaCollection &lista = mdfe->infDoc.infMunDescarga;
    // Add appends an item and returns a reference to it; the address check below shows that this
    // reference is still valid after a later Add.
    auto &primeiro = lista.Add();
    primeiro.cMunDescarga = 1;
    auto &cte = primeiro.infCTe.Add();
    // Add is chained through four nested collections to show that Add at each level returns the
    // item it created.
    cte.infUnidTransp.Add().infUnidCarga.Add().lacUnidCarga.Add().nLacre = QStringLiteral("L1");
    lista.Add().cMunDescarga = 2;

    EXPECT_EQ(lista.Count(), 2);
    // The addresses match, so Items hands out the stored item and not a copy.
    EXPECT_EQ(&lista.Items(0), &primeiro);
    EXPECT_EQ(lista.Items(1).cMunDescarga, 2);
    // Each item keeps a pointer back to the collection that created it.
    EXPECT_EQ(primeiro.Collection(), &lista);
    EXPECT_EQ(lista.Items(0)
                  .infCTe.Items(0)
                  .infUnidTransp.Items(0)
                  .infUnidCarga.Items(0)
                  .lacUnidCarga.Items(0)
                  .nLacre,
              QStringLiteral("L1"));

    // The index equal to Count (2), a negative index and one far past the end are all refused; the
    // message includes the index that was asked for.
    for (int bad : {2, -1, 100}) {
        SCOPED_TRACE(bad);
        try {
            lista.Items(bad);
            ADD_FAILURE() << "no error";
        } catch (const EListError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("List index out of bounds (%1)").arg(bad));
        }
    }
    // A failed lookup leaves the list unchanged.
    EXPECT_EQ(lista.Count(), 2);

    // A range-for visits every item in order: 1 + 2 = 3.
    int visitados = 0;
    for (const auto &item : lista)
        visitados += item.cMunDescarga;
    EXPECT_EQ(visitados, 3);
}

TEST(MDFeModel, EightTextsAreCleanedOnAssignment)
{
    const auto mdfe = TMDFeFactory::CreateMDFe(3);
    TEmit &e = mdfe->Emit;
    // Assignment cleans the text: accents are stripped, & becomes an entity, the tab becomes a
    // space and the trailing space is trimmed, so "Ávila & Cia\tLtda " is stored as "Avila &amp;
    // Cia Ltda".
    e.xNome = QStringLiteral("Ávila & Cia\tLtda ");
    e.xFant = QStringLiteral("\tConceição");
    e.EnderEmit.xLgr = QStringLiteral("Rua  São João");
    // '#' is stored as '.'.
    e.EnderEmit.xCpl = QStringLiteral("Sala #2");
    e.EnderEmit.xBairro = QStringLiteral("Vila <Nova>");
    // The trailing CR LF is dropped entirely rather than turned into a space.
    e.EnderEmit.xMun = QStringLiteral("Goiânia\r\n");
    EXPECT_EQ(e.xNome.value(), QStringLiteral("Avila &amp; Cia Ltda"));
    EXPECT_EQ(e.xFant.value(), QStringLiteral("Conceicao"));
    EXPECT_EQ(e.EnderEmit.xLgr.value(), QStringLiteral("Rua Sao Joao"));
    EXPECT_EQ(e.EnderEmit.xCpl.value(), QStringLiteral("Sala .2"));
    EXPECT_EQ(e.EnderEmit.xBairro.value(), QStringLiteral("Vila &lt;Nova&gt;"));
    EXPECT_EQ(e.EnderEmit.xMun.value(), QStringLiteral("Goiania"));

    TInfAdic &adic = mdfe->InfAdic;
    // In these two texts a CR LF pair becomes ';' but a lone CR or LF is removed, so "Linha
    // 2\rLinha3" joins with nothing between the parts.
    adic.infCpl = QStringLiteral("Linha 1\r\nLinha 2\rLinha3\nfim");
    adic.infAdFisco = QStringLiteral("a\r\n\r\nb");
    EXPECT_EQ(adic.infCpl.value(), QStringLiteral("Linha 1;Linha 2Linha3fim"));
    // Two CR LF pairs give two semicolons, so a blank line is kept as an empty field.
    EXPECT_EQ(adic.infAdFisco.value(), QStringLiteral("a;;b"));

    // Every other text is stored as given.
    e.CNPJ = QStringLiteral(" 12.345 & ");
    // xMunCarrega is not one of the eight cleaned texts, so its double space and tab are kept.
    mdfe->Ide.InfMunCarrega.Add().xMunCarrega = QStringLiteral("São  Paulo\t");
    EXPECT_EQ(e.CNPJ, QStringLiteral(" 12.345 & "));
    EXPECT_EQ(mdfe->Ide.InfMunCarrega.Items(0).xMunCarrega, QStringLiteral("São  Paulo\t"));
}

} // namespace
