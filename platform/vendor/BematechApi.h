/*
 * Declares the table of function pointers through which the driver calls the main fiscal-printer
 * library and its two companions, along with the file names those libraries are opened by. Each
 * slot holds nullptr until bindEntryPoints walks one of the three look-up lists declared at the
 * end against an opened VendorLibrary. Because every list is typed on BematechApi, one table
 * gathers slots from more than one library. Inputs go in as const char * or int, and outputs come
 * back through char * or int * arguments. No buffer length is ever passed, so each output buffer
 * must be large enough for whatever the library writes.
 */
#pragma once

// The Bematech fiscal-printer library (with its signing and MFD companions).

#include "platform/vendor/VendorLibrary.h"

#include <span>

namespace platform::vendor {

// These names are passed as given to VendorLibrary::load and locateLibrary. When none of the given
// folders holds the file, the bare name falls through to the system's search.
inline constexpr char bemafi32Library[] = "libbemafi32.so";
// This file is opened separately from the main library, but its look-ups bind into this same
// table.
inline constexpr char signBemaLibrary[] = "libsign_bema.so";
inline constexpr char bemaMfd2Library[] = "libbemamfd2.so";

// Every entry point takes texts as zero-terminated 8-bit strings and integers
// by value, writes its outputs into buffers or integers the caller supplies,
// and returns a 32-bit result code. Only the entry points the driver calls
// have a slot; the others are looked up so that a library lacking one is
// refused, but never called.
// Names in the library carry the prefix "Bematech_FI_".
struct BematechApi
{
    // bindEntryPoints stores whatever dlsym returned, null included, once the check it is given
    // lets the name through. So whether a slot can still be nullptr after binding depends on that
    // check.
    int (*AberturaDoDia)(const char *, const char *) = nullptr;
    int (*AbreComprovanteNaoFiscalVinculado)(const char *, const char *, const char *) = nullptr;
    int (*AbreCupomMFD)(const char *, const char *, const char *) = nullptr;
    int (*AbrePortaSerial)() = nullptr;
    int (*AbreRecebimentoNaoFiscalMFD)(const char *, const char *, const char *) = nullptr;
    int (*AbreRelatorioGerencialMFD)(const char *) = nullptr;
    int (*AcionaGaveta)() = nullptr;
    // AcionaGuilhotinaMFD and LinhasEntreCupons take their single argument as an int by value, not
    // as text.
    int (*AcionaGuilhotinaMFD)(int) = nullptr;
    int (*AcrescimoDescontoItemMFD)(const char *, const char *, const char *, const char *)
        = nullptr;
    // The sixth and ninth arguments are ints by value, and the other seven are zero-terminated
    // texts.
    int (*ArquivoMFD)(const char *,
                      const char *,
                      const char *,
                      const char *,
                      const char *,
                      int,
                      const char *,
                      const char *,
                      int)
        = nullptr;
    int (*CancelaCupom)() = nullptr;
    int (*CancelaItemGenerico)(const char *) = nullptr;
    int (*CancelaRecebimentoNaoFiscalMFD)(const char *, const char *, const char *) = nullptr;
    // The Contador and Numero queries each fill one caller-supplied char buffer, with no length
    // argument.
    int (*ContadorComprovantesCreditoMFD)(char *) = nullptr;
    int (*ContadorCupomFiscalMFD)(char *) = nullptr;
    int (*ContadorRelatoriosGerenciaisMFD)(char *) = nullptr;
    int (*DadosUltimaReducaoMFD)(char *) = nullptr;
    int (*DataHoraGravacaoUsuarioSWBasicoMFAdicional)(char *, char *, char *) = nullptr;
    int (*DataHoraImpressora)(char *, char *) = nullptr;
    int (*DataHoraReducao)(char *, char *) = nullptr;
    int (*DataMovimento)(char *) = nullptr;
    int (*DownloadSB)(const char *) = nullptr;
    // This slot has two text inputs, while the MFD form in the next slot takes four.
    int (*EfetuaFormaPagamento)(const char *, const char *) = nullptr;
    int (*EfetuaFormaPagamentoMFD)(const char *, const char *, const char *, const char *)
        = nullptr;
    int (*EfetuaRecebimentoNaoFiscalMFD)(const char *, const char *) = nullptr;
    int (*EspelhoMFD)(const char *,
                      const char *,
                      const char *,
                      const char *,
                      const char *,
                      const char *,
                      const char *)
        = nullptr;
    int (*EstornoFormasPagamento)(const char *, const char *, const char *) = nullptr;
    int (*EstornoNaoFiscalVinculadoPosteriorMFD)(const char *,
                                                 const char *,
                                                 const char *,
                                                 const char *,
                                                 const char *,
                                                 const char *,
                                                 const char *)
        = nullptr;
    int (*FechaComprovanteNaoFiscalVinculado)() = nullptr;
    int (*FechaPortaSerial)() = nullptr;
    int (*FechaRecebimentoNaoFiscalMFD)(const char *) = nullptr;
    int (*FechaRelatorioGerencial)() = nullptr;
    int (*FinalizaModoTEF)() = nullptr;
    // These slots report through a single int owned by the caller, not through text.
    int (*FlagsFiscais)(int *) = nullptr;
    int (*GrandeTotal)(char *) = nullptr;
    int (*HabilitaDesabilitaRetornoEstendidoMFD)(const char *) = nullptr;
    // It takes fourteen texts, the longest signature in this table, and all of them are inputs.
    int (*IdentificacaoPAFECF)(const char *,
                               const char *,
                               const char *,
                               const char *,
                               const char *,
                               const char *,
                               const char *,
                               const char *,
                               const char *,
                               const char *,
                               const char *,
                               const char *,
                               const char *,
                               const char *)
        = nullptr;
    int (*IniciaFechamentoCupom)(const char *, const char *, const char *) = nullptr;
    int (*IniciaFechamentoRecebimentoNaoFiscalMFD)(const char *,
                                                   const char *,
                                                   const char *,
                                                   const char *)
        = nullptr;
    int (*IniciaModoTEF)() = nullptr;
    int (*InicioFimCOOsMFD)(char *, char *) = nullptr;
    int (*LeituraMemoriaFiscalDataMFD)(const char *, const char *, const char *) = nullptr;
    int (*LeituraMemoriaFiscalReducaoMFD)(const char *, const char *, const char *) = nullptr;
    int (*LeituraMemoriaFiscalSerialDataMFD)(const char *, const char *, const char *) = nullptr;
    int (*LeituraMemoriaFiscalSerialReducaoMFD)(const char *, const char *, const char *) = nullptr;
    int (*LeituraX)() = nullptr;
    int (*LeituraXSerial)() = nullptr;
    int (*LinhasEntreCupons)(int) = nullptr;
    int (*MarcaModeloTipoImpressoraMFD)(char *, char *, char *) = nullptr;
    int (*NumeroCaixa)(char *) = nullptr;
    int (*NumeroCupom)(char *) = nullptr;
    int (*NumeroIntervencoes)(char *) = nullptr;
    int (*NumeroLoja)(char *) = nullptr;
    int (*NumeroOperacoesNaoFiscais)(char *) = nullptr;
    int (*NumeroReducoes)(char *) = nullptr;
    int (*NumeroSerieMFD)(char *) = nullptr;
    int (*NumeroSubstituicoesProprietario)(char *) = nullptr;
    int (*ProgramaFormaPagamentoMFD)(const char *, const char *) = nullptr;
    int (*ReducaoZ)(const char *, const char *) = nullptr;
    int (*RetornoAliquotas)(char *) = nullptr;
    // This slot fills three ints, while RetornoImpressoraMFD on the next line fills four. A caller
    // switching between the two must supply the extra int.
    int (*RetornoImpressora)(int *, int *, int *) = nullptr;
    int (*RetornoImpressoraMFD)(int *, int *, int *, int *) = nullptr;
    int (*Sangria)(const char *) = nullptr;
    int (*SegundaViaNaoFiscalVinculadoMFD)() = nullptr;
    int (*StatusEstendidoMFD)(int *) = nullptr;
    int (*SubTotal)(char *) = nullptr;
    int (*Suprimento)(const char *, const char *) = nullptr;
    int (*TerminaFechamentoCupom)(const char *) = nullptr;
    int (*UsaComprovanteNaoFiscalVinculado)(const char *) = nullptr;
    int (*UsaComprovanteNaoFiscalVinculadoTEF)(const char *) = nullptr;
    int (*UsaRelatorioGerencialMFD)(const char *) = nullptr;
    int (*VendaBruta)(char *) = nullptr;
    // The sixth argument is an int by value, and the other eight are texts. This is the same shape
    // as the slot of this name in ElginApi.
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
    int (*VerificaEstadoGaveta)(int *) = nullptr;
    int (*VerificaEstadoImpressora)(int *, int *, int *) = nullptr;
    int (*VerificaFormasPagamentoMFD)(char *) = nullptr;
    int (*VerificaImpressoraLigada)() = nullptr;
    int (*VerificaIndiceAliquotasIss)(char *) = nullptr;
    int (*VerificaTipoImpressora)(int *) = nullptr;
    int (*VerificaTotalizadoresParciais)(char *) = nullptr;
    // This slot reports through a text buffer, while ElginApi's slot of the same name fills an
    // int. Code shared between the two tables therefore cannot treat them alike.
    int (*VerificaZPendente)(char *) = nullptr;
    int (*VersaoFirmware)(char *) = nullptr;
    int (*VersaoFirmwareMFD)(char *) = nullptr;

    // signBemaLibrary: the two signing keys of the MFD files.
    int (*genkkey)(char *, char *) = nullptr;
};

// The look-ups of the main library in their order; four names appear twice.
std::span<const EntryPoint<BematechApi>> bematechEntryPoints();
// Both companion lists are typed on BematechApi, so binding either one writes into the same table
// as the main library's list.
std::span<const EntryPoint<BematechApi>> signBemaEntryPoints();
std::span<const EntryPoint<BematechApi>> bemaMfd2EntryPoints();

} // namespace platform::vendor
