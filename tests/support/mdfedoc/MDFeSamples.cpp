/*
 * Builds MDF-e test manifests field by field and pins the fiscal clock. fillHeader sets
 * identification, issuer and QR-code URL the same way for every modal builder, which then adds its
 * modal group and documents to a fresh version-3 manifest from TMDFeFactory and hands it back as
 * an owned pointer. renumber derives the numeric code, access key and check digit from fields
 * fillHeader sets first, and the QR-code URL reads that key, so renumber must run between the two.
 * FixedFiscalClock writes value-capturing providers into the static hooks of TRelogioFiscal, and
 * its destructor empties those hooks.
 */
#include "tests/support/mdfedoc/MDFeSamples.h"

#include "src/fiscal/uMDFeUtils.h"

namespace mdfedoc {

namespace {

// Hour, minute and second default to zero, so at(2024, 2, 20) is midnight of that day.
TDateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return EncodeDataHora(QDate(y, m, d), QTime(h, n, s));
}

// Identification, issuer and key as the workflow fills them.
void fillHeader(TMDFe &mdfe, int modal, int numero)
{
    TIde &ide = mdfe.Ide;
    ide.cUF = 35;
    ide.tpAmb = taHomologacao;
    ide.tpEmit = tePrestadorServicoTransp;
    ide.modelo = 58;
    ide.serie = 1;
    // The int is cast to the enum unchecked; the builders below pass 1 for road, 2 for air, 3 for
    // water and 4 for rail.
    ide.modal = TpcnModalidadeTransporte(modal);
    // Same moment as the default of FixedFiscalClock, so under that clock the issue time equals
    // the pinned "now".
    ide.dhEmi = at(2024, 3, 5, 14, 7, 9);
    ide.tpEmis = teNormal;
    ide.verProc = QStringLiteral("MDFe 3.0.0.1");
    ide.UFIni = QStringLiteral("SP");
    ide.UFFim = QStringLiteral("RJ");
    // First loading municipality; fullRoadManifest appends a second one after this.
    auto &carrega = ide.InfMunCarrega.Add();
    carrega.cMunCarrega = 3550308;
    carrega.xMunCarrega = QStringLiteral("São Paulo");

    // Runs after cUF, modelo, serie, dhEmi and tpEmis are set because the key is built from them,
    // and before the QR code below, which reads the key from infMDFe.ID.
    renumber(mdfe, numero);

    TEmit &emit_ = mdfe.Emit;
    emit_.CNPJ = QLatin1String(SampleCnpj);
    emit_.IE = QStringLiteral("123.456.789.110");
    emit_.xNome = QStringLiteral("Transportes Ávila & Filhos Ltda");
    emit_.xFant = QStringLiteral("Ávila Cargas");
    TenderEmit &end = emit_.EnderEmit;
    end.xLgr = QStringLiteral("Rua das Flores");
    end.nro = QStringLiteral("100");
    end.xBairro = QStringLiteral("Centro");
    end.cMun = 3550308;
    end.xMun = QStringLiteral("São Paulo");
    end.CEP = 1310100;
    end.UF = QStringLiteral("SP");
    end.fone = QStringLiteral("(11) 3333-4444");
    end.email = QStringLiteral("fiscal@avila.com.br");

    // The URL carries the key present at this moment; renumber does not touch qrCodMDFe, so a
    // later renumber leaves it on the earlier key.
    mdfe.infMDFeSupl.qrCodMDFe
        = GerarUrlQRCode(QStringLiteral("https://dfe-portal.example.br/mdfe/qrCode"),
                         mdfe.infMDFe.ID,
                         ide.tpAmb,
                         false);
}

// One unloading place with one NF-e, and the totals for it.
void fillOneNFe(TMDFe &mdfe)
{
    // One unloading municipality holding one NF-e, so qNFe is 1 to match.
    auto &mun = mdfe.infDoc.infMunDescarga.Add();
    mun.cMunDescarga = 3304557;
    mun.xMunDescarga = QStringLiteral("Rio de Janeiro");
    mun.infNFe.Add().chNFe = sampleKey(55, 5001);
    mdfe.Total.qNFe = 1;
    mdfe.Total.vCarga = 98765400;
    mdfe.Total.cUnid = umtTonelada;
    mdfe.Total.qCarga = 12345;
}

// Each call appends one road trailer unit with its own seal and one container with its own seal;
// fullRoadManifest calls it once per CT-e, NF-e and transported MDF-e.
void fillUnidTransp(TinfUnidTranspCollection &unidades, const QString &id)
{
    auto &u = unidades.Add();
    u.tpUnidTransp = utRodoviarioReboque;
    u.idUnidTransp = id;
    u.lacUnidTransp.Add().nLacre = QStringLiteral("LT01");
    auto &carga = u.infUnidCarga.Add();
    carga.tpUnidCarga = ucContainer;
    carga.idUnidCarga = QStringLiteral("CONT123");
    carga.lacUnidCarga.Add().nLacre = QStringLiteral("LC01");
    carga.qtdRat = 100000;
    u.qtdRat = 250000;
}

// Appends one dangerous-goods entry; quantities stay free text with their units.
void fillPeri(TperiCollection &peri)
{
    auto &p = peri.Add();
    p.nONU = QStringLiteral("1203");
    p.xNomeAE = QStringLiteral("GASOLINA");
    p.xClaRisco = QStringLiteral("3");
    p.grEmb = QStringLiteral("II");
    p.qTotProd = QStringLiteral("500 L");
    p.qVolTipo = QStringLiteral("10 tambores");
}

} // namespace

// Uses SampleCnpj directly, not Emit.CNPJ, so it works on a manifest whose issuer was never
// filled; the other ide fields it reads must already be set.
void renumber(TMDFe &mdfe, int numero)
{
    TIde &ide = mdfe.Ide;
    ide.nMDF = numero;
    // The numeric code depends only on the CNPJ, the number and the constant 1, so the same number
    // always yields the same code and key.
    ide.cMDF = GerarCodigoNumerico(QLatin1String(SampleCnpj), numero, 1);
    const QString chave = GerarChaveAcesso(ide.cUF,
                                           QLatin1String(SampleCnpj),
                                           ide.modelo,
                                           ide.dhEmi,
                                           ide.serie,
                                           ide.nMDF,
                                           int(ide.tpEmis),
                                           ide.cMDF);
    mdfe.infMDFe.ID = chave;
    // The key's last character is taken as the check digit; QString::toInt returns 0 if it is not
    // a digit.
    ide.cDV = chave.right(1).toInt();
}

// Each lambda captures its value by copy, so the pinned offset and moment stay fixed until the
// destructor runs.
FixedFiscalClock::FixedFiscalClock(int fusoMinutos, const QDateTime &agora)
{
    TRelogioFiscal::SetFusoMinutos([fusoMinutos] { return fusoMinutos; });
    TRelogioFiscal::SetAgora([agora] { return agora; });
}

// Sets both hooks to empty callables rather than to whatever was installed before this instance.
FixedFiscalClock::~FixedFiscalClock()
{
    TRelogioFiscal::SetFusoMinutos({});
    TRelogioFiscal::SetAgora({});
}

// Uses a fixed CNPJ other than SampleCnpj, state 35, 2024-02-20, series 1 and emission type 0, so
// keys differ only by model and number; sampleKey(55, 5001) returns the same key each time it is
// called.
QString sampleKey(int modelo, int numero)
{
    return GerarChaveAcesso(35,
                            QStringLiteral("11.222.333/0001-81"),
                            modelo,
                            at(2024, 2, 20),
                            1,
                            numero,
                            0,
                            GerarCodigoNumerico(QStringLiteral("11.222.333/0001-81"), numero, 1));
}

// Fills fields directly without renumber: cMDF and cDV are fixed values, infMDFe.ID is never set
// and both UFs are SP.
std::unique_ptr<TMDFe103> minimalManifest()
{
    auto mdfe = TMDFeFactory::CreateMDFe(3);
    TIde &ide = mdfe->Ide;
    ide.cUF = 35;
    ide.modelo = 58;
    ide.serie = 1;
    ide.nMDF = 7;
    ide.cMDF = 1234567;
    ide.cDV = 3;
    ide.modal = TpcnModalidadeTransporte(1);
    ide.dhEmi = at(2024, 3, 5, 14, 7, 9);
    ide.UFIni = QStringLiteral("SP");
    ide.UFFim = QStringLiteral("SP");
    mdfe->Emit.CNPJ = QLatin1String(SampleCnpj);
    mdfe->Emit.xNome = QStringLiteral("Emitente");
    mdfe->Total.vCarga = 10000;
    return mdfe;
}

// Header with number 124, then one or more entries in every repeatable road and infDoc group so
// each path of the writer is exercised.
std::unique_ptr<TMDFe103> fullRoadManifest()
{
    auto mdfe = TMDFeFactory::CreateMDFe(3);
    fillHeader(*mdfe, 1, 124);
    TIde &ide = mdfe->Ide;
    // Second loading municipality, after São Paulo from fillHeader.
    auto &campinas = ide.InfMunCarrega.Add();
    campinas.cMunCarrega = 3509502;
    campinas.xMunCarrega = QStringLiteral("Campinas");
    // One route state between the start UF (SP) and end UF (RJ).
    ide.InfPercurso.Add().UFPer = QStringLiteral("MG");
    ide.dhIniViagem = at(2024, 3, 6, 8, 0, 0);
    ide.indCanalVerde = QStringLiteral("1");
    ide.indCarregaPosterior = QStringLiteral("1");

    TRodo &rodo = mdfe->InfModal.Rodo;
    TinfANTT &antt = rodo.infANTT;
    antt.RNTRC = QStringLiteral("12345678");
    auto &ciot = antt.infCIOT.Add();
    ciot.CIOT = QStringLiteral("123456789012");
    ciot.CNPJ = QStringLiteral("11.222.333/0001-81");
    // The two toll devices differ in payer: the first is paid by CNPJ, the second by CPF.
    auto &disp1 = antt.valePed.disp.Add();
    disp1.CNPJForn = QStringLiteral("04.086.814/0001-41");
    disp1.CNPJPg = QStringLiteral("11.222.333/0001-81");
    disp1.nCompra = QStringLiteral("123456");
    disp1.vValePed = 1500000;
    disp1.tpValePed = tvpTAG;
    auto &disp2 = antt.valePed.disp.Add();
    disp2.CNPJForn = QStringLiteral("04.086.814/0001-41");
    disp2.CPFPg = QStringLiteral("123.456.789-09");
    disp2.nCompra = QStringLiteral("987");
    disp2.vValePed = 255050;
    disp2.tpValePed = tvpTAG;
    antt.valePed.categCombVeic = ccv5eixos;
    auto &contratante1 = antt.infContratante.Add();
    contratante1.xNome = QStringLiteral("Cliente Contratante SA");
    contratante1.CNPJ = QStringLiteral("11.222.333/0001-81");
    auto &contratante2 = antt.infContratante.Add();
    contratante2.CPF = QStringLiteral("123.456.789-09");

    // First payment: its toll component equals the first device's vValePed (1500000).
    auto &pag1 = antt.infPag.Add();
    pag1.xNome = QStringLiteral("Cliente Contratante SA");
    pag1.CNPJ = QStringLiteral("11.222.333/0001-81");
    auto &comp1 = pag1.Comp.Add();
    comp1.tpComp = cpfValePedagio;
    comp1.vComp = 1500000;
    auto &comp2 = pag1.Comp.Add();
    comp2.tpComp = cpfOutros;
    comp2.vComp = 500000;
    comp2.xComp = QStringLiteral("Taxa de carga");
    // vContrato matches advance plus installments: 5000000 + 10000000 + 10000000 = 25000000.
    pag1.vContrato = 25000000;
    pag1.indAltoDesemp = true;
    pag1.indPag = ipgPagamentoAPrazo;
    pag1.vAdiant = 5000000;
    auto &prazo1 = pag1.infPrazo.Add();
    prazo1.nParcela = 1;
    prazo1.dVenc = at(2024, 4, 5);
    prazo1.vParcela = 10000000;
    auto &prazo2 = pag1.infPrazo.Add();
    prazo2.nParcela = 2;
    prazo2.dVenc = at(2024, 5, 5);
    prazo2.vParcela = 10000000;
    pag1.infBanc.CNPJIPEF = QStringLiteral("22.333.444/0001-05");

    // Second payment has one component equal to its contract (123456), is paid in cash and
    // identifies the bank by code and agency instead of CNPJIPEF.
    auto &pag2 = antt.infPag.Add();
    pag2.CPF = QStringLiteral("123.456.789-09");
    auto &comp3 = pag2.Comp.Add();
    comp3.tpComp = cpfImpostosTaxasContribuicoes;
    comp3.vComp = 123456;
    pag2.vContrato = 123456;
    pag2.indPag = ipgPagamentoAVista;
    pag2.infBanc.codBanco = QStringLiteral("001");
    pag2.infBanc.codAgencia = QStringLiteral("12345");

    TVeicTracao &tracao = rodo.veicTracao;
    tracao.cInt = QStringLiteral("001");
    tracao.placa = QStringLiteral("ABC1D23");
    tracao.RENAVAN = QStringLiteral("12345678901");
    tracao.tara = 8000;
    tracao.capKG = 25000;
    tracao.capM3 = 90;
    tracao.prop.CPF = QStringLiteral("123.456.789-09");
    tracao.prop.RNTRC = QStringLiteral("87654321");
    tracao.prop.xNome = QStringLiteral("José Proprietário");
    tracao.prop.IE = QStringLiteral("ISENTO");
    tracao.prop.UF = QStringLiteral("SP");
    tracao.prop.tpProp = tpIndependente;
    auto &condutor = tracao.condutor.Add();
    condutor.xNome = QStringLiteral("João da Silva");
    condutor.CPF = QStringLiteral("987.654.321-00");
    tracao.tpRod = trCavaloMecanico;
    tracao.tpCar = tcFechadaBau;
    tracao.UF = QStringLiteral("SP");

    // The trailer plate XYZ9A87 reappears as the transport unit id of the CT-e and NF-e; the
    // tractor plate ABC1D23 is used for the transported MDF-e.
    auto &reboque = rodo.veicReboque.Add();
    reboque.cInt = QStringLiteral("002");
    reboque.placa = QStringLiteral("XYZ9A87");
    reboque.RENAVAN = QStringLiteral("987654321");
    reboque.tara = 6000;
    reboque.capKG = 30000;
    reboque.prop.CNPJ = QStringLiteral("22.333.444/0001-05");
    reboque.prop.RNTRC = QStringLiteral("11223344");
    reboque.prop.xNome = QStringLiteral("Locadora de Reboques");
    reboque.prop.tpProp = tpOutros;
    reboque.tpCar = tcAberta;
    reboque.UF = QStringLiteral("SP");
    rodo.codAgPorto = QStringLiteral("AG01");
    rodo.lacRodo.Add().nLacre = QStringLiteral("LAC001");

    auto &rio = mdfe->infDoc.infMunDescarga.Add();
    rio.cMunDescarga = 3304557;
    rio.xMunDescarga = QStringLiteral("Rio de Janeiro");
    // Rio carries one CT-e, one NF-e and one MDF-e; Niterói adds a second NF-e, which gives the
    // totals 1, 2 and 1 below.
    auto &cte = rio.infCTe.Add();
    cte.chCTe = sampleKey(57, 3001);
    cte.SegCodBarra = QStringLiteral("123456789012345678901234567890123456");
    cte.indReentrega = QStringLiteral("1");
    fillUnidTransp(cte.infUnidTransp, QStringLiteral("XYZ9A87"));
    fillPeri(cte.peri);
    cte.infEntregaParcial.qtdTotal = 1000000;
    cte.infEntregaParcial.qtdParcial = 400000;
    auto &nfe = rio.infNFe.Add();
    nfe.chNFe = sampleKey(55, 5001);
    fillUnidTransp(nfe.infUnidTransp, QStringLiteral("XYZ9A87"));
    fillPeri(nfe.peri);
    auto &mdfeTransp = rio.infMDFeTransp.Add();
    mdfeTransp.chMDFe = sampleKey(58, 77);
    mdfeTransp.indReentrega = QStringLiteral("1");
    fillUnidTransp(mdfeTransp.infUnidTransp, QStringLiteral("ABC1D23"));
    fillPeri(mdfeTransp.peri);
    auto &niteroi = mdfe->infDoc.infMunDescarga.Add();
    niteroi.cMunDescarga = 3303302;
    niteroi.xMunDescarga = QStringLiteral("Niterói");
    niteroi.infNFe.Add().chNFe = sampleKey(55, 5002);

    auto &seg = mdfe->seg.Add();
    seg.infResp.respSeg = rsContratante;
    seg.infResp.CNPJ = QStringLiteral("11.222.333/0001-81");
    seg.infSeg.xSeg = QStringLiteral("Seguradora Exemplo");
    seg.infSeg.CNPJ = QStringLiteral("44.555.666/0001-77");
    seg.nApol = QStringLiteral("APOL123");
    seg.nAver.Add().nAver = QStringLiteral("AVER1");
    seg.nAver.Add().nAver = QStringLiteral("AVER2");

    TprodPred &prod = mdfe->prodPred;
    prod.tpCarga = tcCargaGeral;
    prod.xProd = QStringLiteral("Peças automotivas");
    prod.cEAN = QStringLiteral("7891234567895");
    prod.NCM = QStringLiteral("87089990");
    // Here the CEP is text with its leading zero, unlike the numeric CEP of the issuer address.
    prod.infLotacao.infLocalCarrega.CEP = QStringLiteral("01310100");
    prod.infLotacao.infLocalDescarrega.latitude = QStringLiteral("-22.906847");
    prod.infLotacao.infLocalDescarrega.Longitude = QStringLiteral("-43.172897");

    TTotal &tot = mdfe->Total;
    // Counts match the documents added to infDoc above.
    tot.qCTe = 1;
    tot.qNFe = 2;
    tot.qMDFe = 1;
    tot.vCarga = 123456700;
    tot.cUnid = umtKilo;
    tot.qCarga = 125000;

    mdfe->Lacres.Add().nLacre = QStringLiteral("LAC100");
    mdfe->Lacres.Add().nLacre = QStringLiteral("LAC200");
    mdfe->AutXML.Add().CPF = QStringLiteral("123.456.789-09");
    mdfe->AutXML.Add().CNPJ = QStringLiteral("44.555.666/0001-77");
    mdfe->InfAdic.infAdFisco = QStringLiteral("Uso do fisco");
    // Carries a CR LF pair and an ampersand, so the serialized text shows how line breaks and
    // entities are written.
    mdfe->InfAdic.infCpl = QStringLiteral("Linha 1\r\nLinha 2 & mais");

    TinfRespTec &resp = mdfe->infRespTec;
    resp.CNPJ = QStringLiteral("55.666.777/0001-88");
    resp.xContato = QStringLiteral("Suporte");
    resp.email = QStringLiteral("suporte@exemplo.com.br");
    resp.fone = QStringLiteral("1133334444");
    resp.idCSRT = QStringLiteral("001");
    resp.hashCSRT = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhM=");
    return mdfe;
}

// Air modal (code 2) with header number 201 and the single NF-e of fillOneNFe.
std::unique_ptr<TMDFe103> airManifest()
{
    auto mdfe = TMDFeFactory::CreateMDFe(3);
    fillHeader(*mdfe, 2, 201);
    TAereo &aereo = mdfe->InfModal.Aereo;
    aereo.nac = QStringLiteral("PR");
    aereo.matr = QStringLiteral("ABC12");
    aereo.nVoo = QStringLiteral("AB1234");
    aereo.cAerEmb = QStringLiteral("SBGR");
    aereo.cAerDes = QStringLiteral("SBGL");
    aereo.dVoo = at(2024, 3, 6, 10, 30, 0);
    fillOneNFe(*mdfe);
    return mdfe;
}

// Water modal (code 3) with header number 301, one entry in each repeatable group, and the single
// NF-e of fillOneNFe.
std::unique_ptr<TMDFe103> waterManifest()
{
    auto mdfe = TMDFeFactory::CreateMDFe(3);
    fillHeader(*mdfe, 3, 301);
    TAquav &aquav = mdfe->InfModal.Aquav;
    aquav.irin = QStringLiteral("PP1234");
    aquav.tpEmb = 2;
    aquav.cEmbar = QStringLiteral("EMB01");
    aquav.xEmbar = QStringLiteral("Navio Azul");
    aquav.nViag = QStringLiteral("123");
    aquav.cPrtEmb = QStringLiteral("BRSSZ");
    aquav.cPrtDest = QStringLiteral("BRRIO");
    aquav.prtTrans = QStringLiteral("BRPNG");
    aquav.tpNav = tnCabotagem;
    auto &carreg = aquav.infTermCarreg.Add();
    carreg.cTermCarreg = QStringLiteral("T01");
    carreg.xTermCarreg = QStringLiteral("Terminal Santos");
    auto &descarreg = aquav.infTermDescarreg.Add();
    descarreg.cTermDescarreg = QStringLiteral("T02");
    descarreg.xTermDescarreg = QStringLiteral("Terminal Rio");
    auto &comb = aquav.infEmbComb.Add();
    comb.cEmbComb = QStringLiteral("EMB02");
    comb.xBalsa = QStringLiteral("Balsa Um");
    auto &cargaVazia = aquav.infUnidCargaVazia.Add();
    cargaVazia.idUnidCargaVazia = QStringLiteral("CONT999");
    cargaVazia.tpUnidCargaVazia = tucvPallet;
    auto &transpVazia = aquav.infUnidTranspVazia.Add();
    transpVazia.idUnidTranspVazia = QStringLiteral("CARR01");
    transpVazia.tpUnidTranspVazia = utvRodoviarioReboqueCarreta;
    fillOneNFe(*mdfe);
    return mdfe;
}

// Rail modal (code 4) with header number 401; qVag matches the two wagons the loop adds.
std::unique_ptr<TMDFe103> railManifest()
{
    auto mdfe = TMDFeFactory::CreateMDFe(3);
    fillHeader(*mdfe, 4, 401);
    TFerrov &ferrov = mdfe->InfModal.Ferrov;
    ferrov.trem.xPref = QStringLiteral("PX1");
    ferrov.trem.dhTrem = at(2024, 3, 6, 6, 15, 0);
    ferrov.trem.xOri = QStringLiteral("SAO");
    ferrov.trem.xDest = QStringLiteral("RIO");
    ferrov.trem.qVag = 2;
    for (int i = 1; i <= 2; ++i) {
        auto &vag = ferrov.vag.Add();
        // For i = 1 and 2 this gives pesoBC 105000 and 210000, nVag "1234561" and "1234562", and
        // nSeq 1 and 2.
        vag.pesoBC = 105000 * i;
        vag.pesoR = 205000;
        vag.tpVag = QStringLiteral("HFE");
        vag.Serie = QStringLiteral("ABC");
        vag.nVag = QString::number(1234560 + i);
        vag.nSeq = i;
        vag.TU = 305005;
    }
    fillOneNFe(*mdfe);
    return mdfe;
}

} // namespace mdfedoc
