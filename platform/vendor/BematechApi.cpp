/*
 * Lists the exported symbol names looked up in three vendor tables and says how each address found
 * is stored in a BematechApi. Each EntryPoint pairs a name with a binder. The binder is either a
 * lambda that casts the address to one BematechApi member's type and assigns it, or nullptr for a
 * name listed without a member to fill. The three getters expose the tables as spans over static
 * arrays, in declaration order.
 */
#include "platform/vendor/BematechApi.h"

namespace platform::vendor {

namespace {

using Entry = EntryPoint<BematechApi>;

// BOUND(x) stringizes x and joins it to "Bematech_FI_" by literal concatenation, pairing that name
// with a binder that writes to api.x. For example, BOUND(VendeItem) names "Bematech_FI_VendeItem"
// and sets api.VendeItem. The token is used both for the symbol suffix and for the member, so the
// two must be spelled the same. decltype ties the cast to the member's declared pointer type, so
// changing a member's signature changes the cast with it.
#define BOUND(member)                                                                              \
    Entry                                                                                          \
    {                                                                                              \
        "Bematech_FI_" #member, [](BematechApi &api, void *address) {                              \
            api.member = reinterpret_cast<decltype(api.member)>(address);                          \
        }                                                                                          \
    }
// PRESENT(x) gives the same prefixed name with no binder, so the name is listed but no BematechApi
// member receives its address.
#define PRESENT(name)                                                                              \
    Entry                                                                                          \
    {                                                                                              \
        "Bematech_FI_" #name, nullptr                                                              \
    }

// A span consumer sees the entries in this order. Each BOUND entry needs a BematechApi member of
// that exact name or its lambda does not compile. PRESENT entries need nothing from BematechApi.
const Entry bemafi32[] = {
    BOUND(AbrePortaSerial),
    BOUND(FechaPortaSerial),
    PRESENT(AbreCupom),
    BOUND(AbreCupomMFD),
    BOUND(VendeItem),
    PRESENT(VendeItemDepartamento),
    PRESENT(FechaCupomResumido),
    BOUND(IniciaFechamentoCupom),
    BOUND(EfetuaFormaPagamento),
    PRESENT(EfetuaFormaPagamentoDescricaoForma),
    BOUND(TerminaFechamentoCupom),
    PRESENT(FechaCupom),
    PRESENT(CancelaItemAnterior),
    BOUND(CancelaItemGenerico),
    BOUND(CancelaCupom),
    PRESENT(AumentaDescricaoItem),
    PRESENT(UsaUnidadeMedida),
    BOUND(EstornoFormasPagamento),
    BOUND(AcrescimoDescontoItemMFD),
    BOUND(AbreComprovanteNaoFiscalVinculado),
    BOUND(UsaComprovanteNaoFiscalVinculado),
    BOUND(FechaComprovanteNaoFiscalVinculado),
    BOUND(SegundaViaNaoFiscalVinculadoMFD),
    PRESENT(RelatorioGerencial),
    BOUND(FechaRelatorioGerencial),
    BOUND(AbreRelatorioGerencialMFD),
    BOUND(UsaRelatorioGerencialMFD),
    PRESENT(UsaRelatorioGerencialMFDTEF),
    PRESENT(RecebimentoNaoFiscal),
    BOUND(Sangria),
    BOUND(Suprimento),
    BOUND(AbreRecebimentoNaoFiscalMFD),
    BOUND(EfetuaFormaPagamentoMFD),
    BOUND(IniciaFechamentoRecebimentoNaoFiscalMFD),
    BOUND(EfetuaRecebimentoNaoFiscalMFD),
    BOUND(FechaRecebimentoNaoFiscalMFD),
    BOUND(CancelaRecebimentoNaoFiscalMFD),
    BOUND(LeituraX),
    BOUND(LeituraXSerial),
    BOUND(ReducaoZ),
    PRESENT(LeituraMemoriaFiscalData),
    PRESENT(LeituraMemoriaFiscalReducao),
    PRESENT(LeituraMemoriaFiscalSerialData),
    PRESENT(LeituraMemoriaFiscalSerialReducao),
    BOUND(LeituraMemoriaFiscalDataMFD),
    BOUND(LeituraMemoriaFiscalReducaoMFD),
    BOUND(LeituraMemoriaFiscalSerialDataMFD),
    BOUND(LeituraMemoriaFiscalSerialReducaoMFD),
    PRESENT(DataMovimentoUltimaReducaoMFD),
    PRESENT(Autenticacao),
    BOUND(VerificaEstadoGaveta),
    BOUND(AcionaGaveta),
    BOUND(AcionaGuilhotinaMFD),
    PRESENT(AvancaPapelAcionaGuilhotinaMFD),
    BOUND(AberturaDoDia),
    PRESENT(ImprimeConfiguracoesImpressora),
    PRESENT(NumeroSerie),
    BOUND(MarcaModeloTipoImpressoraMFD),
    BOUND(DataHoraGravacaoUsuarioSWBasicoMFAdicional),
    BOUND(NumeroSerieMFD),
    PRESENT(ProgramaAliquota),
    PRESENT(NomeiaTotalizadorNaoSujeitoIcms),
    PRESENT(NomeiaRelatorioMeiosDePagamento),
    PRESENT(AbreRelatorioMeiosPagamento),
    PRESENT(UsaRelatorioMeiosPagamento),
    PRESENT(FechaRelatorioMeiosPagamento),
    PRESENT(ProgramaArredondamento),
    PRESENT(ProgramaTruncamento),
    BOUND(LinhasEntreCupons),
    PRESENT(EspacoEntreLinhas),
    PRESENT(ProgramaHorarioVerao),
    BOUND(VerificaImpressoraLigada),
    BOUND(VerificaTotalizadoresParciais),
    PRESENT(VerificaModoOperacao),
    PRESENT(VerificaTotalizadoresNaoFiscais),
    PRESENT(VerificaTruncamento),
    PRESENT(VerificaAliquotasIss),
    BOUND(VerificaIndiceAliquotasIss),
    PRESENT(VerificaRecebimentoNaoFiscal),
    PRESENT(VerificaReducaoZAutomatica),
    BOUND(VerificaTipoImpressora),
    PRESENT(VerificaFormasPagamento),
    PRESENT(VerificaEpromConectada),
    BOUND(VerificaEstadoImpressora),
    PRESENT(ClicheProprietario),
    BOUND(NumeroCaixa),
    BOUND(NumeroLoja),
    BOUND(VersaoFirmware),
    BOUND(VersaoFirmwareMFD),
    PRESENT(CGC_IE),
    BOUND(NumeroCupom),
    PRESENT(MinutosImprimindo),
    PRESENT(MinutosLigada),
    BOUND(NumeroSubstituicoesProprietario),
    BOUND(NumeroIntervencoes),
    BOUND(NumeroReducoes),
    PRESENT(NumeroCuponsCancelados),
    BOUND(NumeroOperacoesNaoFiscais),
    BOUND(DataHoraImpressora),
    BOUND(DataHoraReducao),
    BOUND(DataMovimento),
    PRESENT(ContadoresTotalizadoresNaoFiscais),
    BOUND(ContadorComprovantesCreditoMFD),
    BOUND(ContadorRelatoriosGerenciaisMFD),
    PRESENT(VerificaTotalizadoresNaoFiscais),
    BOUND(ContadorCupomFiscalMFD),
    BOUND(GrandeTotal),
    PRESENT(GrandeTotalCriptografado),
    PRESENT(Descontos),
    PRESENT(Acrescimos),
    PRESENT(Cancelamentos),
    PRESENT(DadosUltimaReducao),
    BOUND(DadosUltimaReducaoMFD),
    PRESENT(InicioFimGTsMFD),
    BOUND(InicioFimCOOsMFD),
    BOUND(SubTotal),
    BOUND(RetornoAliquotas),
    PRESENT(ValorPagoUltimoCupom),
    PRESENT(ValorFormaPagamento),
    PRESENT(ValorTotalizadorNaoFiscal),
    BOUND(VendaBruta),
    BOUND(DownloadSB),
    BOUND(VerificaFormasPagamentoMFD),
    BOUND(VerificaZPendente),
    BOUND(StatusEstendidoMFD),
    BOUND(ContadorComprovantesCreditoMFD),
    BOUND(ContadorRelatoriosGerenciaisMFD),
    PRESENT(UltimoItemVendido),
    BOUND(FlagsFiscais),
    PRESENT(SimboloMoeda),
    BOUND(RetornoImpressora),
    BOUND(RetornoImpressoraMFD),
    PRESENT(Cancelamentos),
    BOUND(HabilitaDesabilitaRetornoEstendidoMFD),
    PRESENT(ModeloImpressora),
    BOUND(ProgramaFormaPagamentoMFD),
    BOUND(EspelhoMFD),
    BOUND(ArquivoMFD),
    PRESENT(NomeiaRelatorioIdentificacaoPAFECF),
    BOUND(IdentificacaoPAFECF),
    PRESENT(DownloadMF),
    PRESENT(DownloadMFD),
    PRESENT(FormatoDadosMFD),
    BOUND(IniciaModoTEF),
    BOUND(FinalizaModoTEF),
    BOUND(UsaComprovanteNaoFiscalVinculadoTEF),
    PRESENT(RelatorioGerencialTEF),
    BOUND(EstornoNaoFiscalVinculadoPosteriorMFD),
};

// This entry is written out by hand because its symbol has no "Bematech_FI_" prefix, so BOUND
// cannot form its name. Its binder works the same way.
const Entry signBema[] = {
    Entry{"genkkey",
          [](BematechApi &api, void *address) {
              api.genkkey = reinterpret_cast<decltype(api.genkkey)>(address);
          }},
};

// This table has a single entry with no binder: the name is listed, but nothing is stored in
// BematechApi.
const Entry bemaMfd2[] = {
    Entry{"BemaGeraRegistrosTipoE", nullptr},
};

#undef BOUND
#undef PRESENT

} // namespace

// A built-in array converts to a span of its full length. The arrays have static storage, so the
// returned spans stay valid for the whole run.
std::span<const EntryPoint<BematechApi>> bematechEntryPoints()
{
    return bemafi32;
}

// The same conversion for the one-entry signBema table, whose only binder fills genkkey.
std::span<const EntryPoint<BematechApi>> signBemaEntryPoints()
{
    return signBema;
}

// The same conversion for the bemaMfd2 table, whose single entry fills no member.
std::span<const EntryPoint<BematechApi>> bemaMfd2EntryPoints()
{
    return bemaMfd2;
}

} // namespace platform::vendor
