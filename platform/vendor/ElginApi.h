/*
 * Declares the function-pointer table through which the driver calls a second fiscal-printer
 * library, opened by the file name below. Many of its slots share a name and signature with
 * BematechApi, but some names and signatures differ. Code written against one table therefore does
 * not carry over to the other slot by slot. Each slot stays nullptr until bindEntryPoints stores
 * the address found for it. Outputs go into buffers or ints supplied by the caller, and no length
 * is passed.
 */
#pragma once

// The Elgin fiscal-printer library.

#include "platform/vendor/VendorLibrary.h"

#include <span>

namespace platform::vendor {

// When no given folder holds this file, VendorLibrary::load hands the bare name to dlopen, which
// then uses the system's search.
inline constexpr char elginLibrary[] = "libElgin.so";

// Every entry point takes texts as zero-terminated 8-bit strings and integers
// by value, writes its outputs into buffers or integers the caller supplies,
// and returns a 32-bit result code. Only the entry points the driver calls
// have a slot; the others are looked up so that a library lacking one is
// refused, but never called.
// Names in the library carry the prefix "Elgin_"; the library also exports
// entry points of other families ("Wind_", "RFD_"), which are only looked up.
struct ElginApi
{
    int (*AberturaDoDia)(const char *, const char *) = nullptr;
    int (*AbreComprovanteNaoFiscalVinculado)(const char *, const char *, const char *) = nullptr;
    int (*AbreCupomMFD)(const char *, const char *, const char *) = nullptr;
    int (*AbrePortaSerial)() = nullptr;
    int (*AbreRecebimentoNaoFiscalMFD)(const char *, const char *, const char *) = nullptr;
    int (*AbreRelatorioGerencialMFD)(const char *) = nullptr;
    int (*AcionaGaveta)() = nullptr;
    int (*AcionaGuilhotinaMFD)(int) = nullptr;
    int (*AcrescimoDescontoItemMFD)(const char *, const char *, const char *, const char *)
        = nullptr;
    int (*CancelaCupom)() = nullptr;
    int (*CancelaItemGenerico)(const char *) = nullptr;
    int (*CancelaRecebimentoNaoFiscalMFD)(const char *, const char *, const char *) = nullptr;
    int (*ContadorComprovantesCreditoMFD)(char *) = nullptr;
    int (*ContadorCupomFiscalMFD)(char *) = nullptr;
    int (*ContadorRelatoriosGerenciaisMFD)(char *) = nullptr;
    int (*DadosUltimaReducaoMFD)(char *) = nullptr;
    int (*DataHoraImpressora)(char *, char *) = nullptr;
    int (*DataHoraReducao)(char *, char *) = nullptr;
    int (*DataHoraSoftwareBasico)(char *, char *) = nullptr;
    int (*DataMovimento)(char *) = nullptr;
    // This slot takes five texts, and BematechApi has no slot of this name.
    int (*DownloadMFD)(const char *, const char *, const char *, const char *, const char *)
        = nullptr;
    int (*EfetuaFormaPagamento)(const char *, const char *) = nullptr;
    int (*EfetuaFormaPagamentoMFD)(const char *, const char *, const char *, const char *)
        = nullptr;
    int (*EfetuaRecebimentoNaoFiscalMFD)(const char *, const char *) = nullptr;
    int (*EstornoFormasPagamento)(const char *, const char *, const char *) = nullptr;
    int (*FechaComprovanteNaoFiscalVinculado)() = nullptr;
    int (*FechaPortaSerial)() = nullptr;
    int (*FechaRecebimentoNaoFiscalMFD)(const char *) = nullptr;
    int (*FechaRelatorioGerencial)() = nullptr;
    int (*FlagsFiscais)(int *) = nullptr;
    int (*FormatoDadosMFD)(const char *,
                           const char *,
                           const char *,
                           const char *,
                           const char *,
                           const char *,
                           const char *)
        = nullptr;
    // The third and fourth arguments are ints by value, and the others are texts.
    int (*GeraRFDBinario)(const char *, const char *, int, int, const char *) = nullptr;
    int (*GrandeTotal)(char *) = nullptr;
    int (*HabilitaDesabilitaRetornoEstendidoMFD)(const char *) = nullptr;
    int (*IniciaFechamentoCupom)(const char *, const char *, const char *) = nullptr;
    int (*IniciaFechamentoRecebimentoNaoFiscalMFD)(const char *,
                                                   const char *,
                                                   const char *,
                                                   const char *)
        = nullptr;
    int (*InicioFimCOOsMFD)(char *, char *) = nullptr;
    int (*LeCodigoNacionalIdentificacaoECF)(char *) = nullptr;
    // These four slots lack the MFD suffix that BematechApi's slots of similar name carry, so the
    // two tables are not interchangeable by name.
    int (*LeituraMemoriaFiscalData)(const char *, const char *, const char *) = nullptr;
    int (*LeituraMemoriaFiscalReducao)(const char *, const char *, const char *) = nullptr;
    int (*LeituraMemoriaFiscalSerialData)(const char *, const char *, const char *) = nullptr;
    int (*LeituraMemoriaFiscalSerialReducao)(const char *, const char *, const char *) = nullptr;
    int (*LeituraX)() = nullptr;
    int (*LeituraXSerial)() = nullptr;
    int (*LinhasEntreCupons)(int) = nullptr;
    int (*MarcaModeloTipoImpressoraMFD)(char *, char *, char *) = nullptr;
    int (*ModeloImpressora)(char *) = nullptr;
    int (*NumeroCaixa)(char *) = nullptr;
    int (*NumeroCupom)(char *) = nullptr;
    int (*NumeroIntervencoes)(char *) = nullptr;
    int (*NumeroLoja)(char *) = nullptr;
    int (*NumeroOperacoesNaoFiscais)(char *) = nullptr;
    int (*NumeroReducoes)(char *) = nullptr;
    // NumeroSerie and NumeroSerieMemoriaMFD are separate queries, and each fills its own text
    // buffer.
    int (*NumeroSerie)(char *) = nullptr;
    int (*NumeroSerieMemoriaMFD)(char *) = nullptr;
    int (*NumeroSubstituicoesProprietario)(char *) = nullptr;
    int (*ProgramaFormaPagamentoMFD)(const char *, const char *) = nullptr;
    int (*ReducaoZ)(const char *, const char *) = nullptr;
    // This slot fills one int and one text buffer, unlike BematechApi's slot of the same name,
    // which fills three ints.
    int (*RetornoImpressora)(int *, char *) = nullptr;
    int (*Sangria)(const char *) = nullptr;
    int (*SegundaViaNaoFiscalVinculadoMFD)() = nullptr;
    int (*StatusEstendidoMFD)(int *) = nullptr;
    int (*SubTotal)(char *) = nullptr;
    int (*Suprimento)(const char *, const char *) = nullptr;
    int (*TerminaFechamentoCupom)(const char *) = nullptr;
    int (*UsaComprovanteNaoFiscalVinculado)(const char *) = nullptr;
    int (*UsaRelatorioGerencialMFD)(const char *) = nullptr;
    int (*VendaBruta)(char *) = nullptr;
    // This has the same nine-argument shape as in BematechApi: the sixth argument is an int by
    // value.
    int (*VendeItem)(const char *,
                     const char *,
                     const char *,
                     const char *,
                     const char *,
                     int,
                     const char *,
                     const char *,
                     const char *)
        = nullptr;
    int (*VerificaAliquotasICMS)(char *) = nullptr;
    int (*VerificaEstadoGaveta)(int *) = nullptr;
    int (*VerificaEstadoImpressora)(int *, int *, int *) = nullptr;
    // This is the four-int status query; the slot above fills three.
    int (*VerificaEstadoImpressoraMFD)(int *, int *, int *, int *) = nullptr;
    int (*VerificaFormasPagamentoMFD)(char *) = nullptr;
    int (*VerificaImpressoraLigada)() = nullptr;
    int (*VerificaIndiceAliquotasIss)(char *) = nullptr;
    int (*VerificaTipoImpressora)(int *) = nullptr;
    int (*VerificaTotalizadoresParciais)(char *) = nullptr;
    // This slot fills an int here, but a text buffer in BematechApi.
    int (*VerificaZPendente)(int *) = nullptr;
    int (*VersaoFirmware)(char *) = nullptr;
};

// The look-ups in their order.
std::span<const EntryPoint<ElginApi>> elginEntryPoints();

} // namespace platform::vendor
