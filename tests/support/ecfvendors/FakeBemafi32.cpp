// A stand-in for the Bematech fiscal-printer library.
// Written from the entry points the drivers look up; the answers come from
// the test's script.

#include "tests/support/ecfvendors/FakeExport.h"

using namespace fake;

// From here each entry point is exported under its own name: FAKE ones record their arguments and
// write the scripted outputs, while STUB ones take no arguments and record only the name. The
// library-load hooks added on this line list "bemafi32" in loadedLibraries() while the object is
// loaded. A number in out(a0, 15) is the most the fake writes when the driver passes a zero-filled
// buffer. For example, "ABC" becomes "ABC" plus a terminator, and 16 characters are cut to 15 with
// no terminator and reported in overflows(). A bare out(a0) into a zero-filled buffer writes
// nothing and is reported whenever its reply text is non-empty.
FAKE_LIBRARY("bemafi32")

FAKE(Bematech_FI_AbrePortaSerial, ())
FAKE(Bematech_FI_FechaPortaSerial, ())
STUB(Bematech_FI_AbreCupom)
FAKE(Bematech_FI_AbreCupomMFD, (S a0, S a1, S a2), in(a0), in(a1), in(a2))
FAKE(Bematech_FI_VendeItem,
     (S a0, S a1, S a2, S a3, S a4, int a5, S a6, S a7, S a8),
     in(a0),
     in(a1),
     in(a2),
     in(a3),
     in(a4),
     in(a5),
     in(a6),
     in(a7),
     in(a8))
STUB(Bematech_FI_VendeItemDepartamento)
STUB(Bematech_FI_FechaCupomResumido)
FAKE(Bematech_FI_IniciaFechamentoCupom, (S a0, S a1, S a2), in(a0), in(a1), in(a2))
FAKE(Bematech_FI_EfetuaFormaPagamento, (S a0, S a1), in(a0), in(a1))
STUB(Bematech_FI_EfetuaFormaPagamentoDescricaoForma)
FAKE(Bematech_FI_TerminaFechamentoCupom, (S a0), in(a0))
STUB(Bematech_FI_FechaCupom)
STUB(Bematech_FI_CancelaItemAnterior)
FAKE(Bematech_FI_CancelaItemGenerico, (S a0), in(a0))
FAKE(Bematech_FI_CancelaCupom, ())
STUB(Bematech_FI_AumentaDescricaoItem)
STUB(Bematech_FI_UsaUnidadeMedida)
FAKE(Bematech_FI_EstornoFormasPagamento, (S a0, S a1, S a2), in(a0), in(a1), in(a2))
FAKE(Bematech_FI_AcrescimoDescontoItemMFD, (S a0, S a1, S a2, S a3), in(a0), in(a1), in(a2), in(a3))
FAKE(Bematech_FI_AbreComprovanteNaoFiscalVinculado, (S a0, S a1, S a2), in(a0), in(a1), in(a2))
FAKE(Bematech_FI_UsaComprovanteNaoFiscalVinculado, (S a0), in(a0))
FAKE(Bematech_FI_FechaComprovanteNaoFiscalVinculado, ())
FAKE(Bematech_FI_SegundaViaNaoFiscalVinculadoMFD, ())
STUB(Bematech_FI_RelatorioGerencial)
FAKE(Bematech_FI_FechaRelatorioGerencial, ())
FAKE(Bematech_FI_AbreRelatorioGerencialMFD, (S a0), in(a0))
FAKE(Bematech_FI_UsaRelatorioGerencialMFD, (S a0), in(a0))
STUB(Bematech_FI_UsaRelatorioGerencialMFDTEF)
STUB(Bematech_FI_RecebimentoNaoFiscal)
FAKE(Bematech_FI_Sangria, (S a0), in(a0))
FAKE(Bematech_FI_Suprimento, (S a0, S a1), in(a0), in(a1))
FAKE(Bematech_FI_AbreRecebimentoNaoFiscalMFD, (S a0, S a1, S a2), in(a0), in(a1), in(a2))
FAKE(Bematech_FI_EfetuaFormaPagamentoMFD, (S a0, S a1, S a2, S a3), in(a0), in(a1), in(a2), in(a3))
FAKE(Bematech_FI_IniciaFechamentoRecebimentoNaoFiscalMFD,
     (S a0, S a1, S a2, S a3),
     in(a0),
     in(a1),
     in(a2),
     in(a3))
FAKE(Bematech_FI_EfetuaRecebimentoNaoFiscalMFD, (S a0, S a1), in(a0), in(a1))
FAKE(Bematech_FI_FechaRecebimentoNaoFiscalMFD, (S a0), in(a0))
FAKE(Bematech_FI_CancelaRecebimentoNaoFiscalMFD, (S a0, S a1, S a2), in(a0), in(a1), in(a2))
FAKE(Bematech_FI_LeituraX, ())
FAKE(Bematech_FI_LeituraXSerial, ())
FAKE(Bematech_FI_ReducaoZ, (S a0, S a1), in(a0), in(a1))
STUB(Bematech_FI_LeituraMemoriaFiscalData)
STUB(Bematech_FI_LeituraMemoriaFiscalReducao)
STUB(Bematech_FI_LeituraMemoriaFiscalSerialData)
STUB(Bematech_FI_LeituraMemoriaFiscalSerialReducao)
FAKE(Bematech_FI_LeituraMemoriaFiscalDataMFD, (S a0, S a1, S a2), in(a0), in(a1), in(a2))
FAKE(Bematech_FI_LeituraMemoriaFiscalReducaoMFD, (S a0, S a1, S a2), in(a0), in(a1), in(a2))
FAKE(Bematech_FI_LeituraMemoriaFiscalSerialDataMFD, (S a0, S a1, S a2), in(a0), in(a1), in(a2))
FAKE(Bematech_FI_LeituraMemoriaFiscalSerialReducaoMFD, (S a0, S a1, S a2), in(a0), in(a1), in(a2))
STUB(Bematech_FI_DataMovimentoUltimaReducaoMFD)
STUB(Bematech_FI_Autenticacao)
FAKE(Bematech_FI_VerificaEstadoGaveta, (P a0), out(a0))
FAKE(Bematech_FI_AcionaGaveta, ())
FAKE(Bematech_FI_AcionaGuilhotinaMFD, (int a0), in(a0))
STUB(Bematech_FI_AvancaPapelAcionaGuilhotinaMFD)
FAKE(Bematech_FI_AberturaDoDia, (S a0, S a1), in(a0), in(a1))
STUB(Bematech_FI_ImprimeConfiguracoesImpressora)
STUB(Bematech_FI_NumeroSerie)
FAKE(Bematech_FI_MarcaModeloTipoImpressoraMFD, (B a0, B a1, B a2), out(a0, 15), out(a1, 20), out(a2, 7))
FAKE(Bematech_FI_DataHoraGravacaoUsuarioSWBasicoMFAdicional,
     (B a0, B a1, B a2),
     out(a0, 21),
     out(a1, 21),
     out(a2, 2))
FAKE(Bematech_FI_NumeroSerieMFD, (B a0), out(a0))
STUB(Bematech_FI_ProgramaAliquota)
STUB(Bematech_FI_NomeiaTotalizadorNaoSujeitoIcms)
STUB(Bematech_FI_NomeiaRelatorioMeiosDePagamento)
STUB(Bematech_FI_AbreRelatorioMeiosPagamento)
STUB(Bematech_FI_UsaRelatorioMeiosPagamento)
STUB(Bematech_FI_FechaRelatorioMeiosPagamento)
STUB(Bematech_FI_ProgramaArredondamento)
STUB(Bematech_FI_ProgramaTruncamento)
FAKE(Bematech_FI_LinhasEntreCupons, (int a0), in(a0))
STUB(Bematech_FI_EspacoEntreLinhas)
STUB(Bematech_FI_ProgramaHorarioVerao)
FAKE(Bematech_FI_VerificaImpressoraLigada, ())
FAKE(Bematech_FI_VerificaTotalizadoresParciais, (B a0), out(a0, 446))
STUB(Bematech_FI_VerificaModoOperacao)
STUB(Bematech_FI_VerificaTotalizadoresNaoFiscais)
STUB(Bematech_FI_VerificaTruncamento)
STUB(Bematech_FI_VerificaAliquotasIss)
FAKE(Bematech_FI_VerificaIndiceAliquotasIss, (B a0), out(a0, 48))
STUB(Bematech_FI_VerificaRecebimentoNaoFiscal)
STUB(Bematech_FI_VerificaReducaoZAutomatica)
FAKE(Bematech_FI_VerificaTipoImpressora, (P a0), out(a0))
STUB(Bematech_FI_VerificaFormasPagamento)
STUB(Bematech_FI_VerificaEpromConectada)
FAKE(Bematech_FI_VerificaEstadoImpressora, (P a0, P a1, P a2), out(a0), out(a1), out(a2))
STUB(Bematech_FI_ClicheProprietario)
FAKE(Bematech_FI_NumeroCaixa, (B a0), out(a0))
FAKE(Bematech_FI_NumeroLoja, (B a0), out(a0))
FAKE(Bematech_FI_VersaoFirmware, (B a0), out(a0, 8))
FAKE(Bematech_FI_VersaoFirmwareMFD, (B a0), out(a0))
STUB(Bematech_FI_CGC_IE)
FAKE(Bematech_FI_NumeroCupom, (B a0), out(a0))
STUB(Bematech_FI_MinutosImprimindo)
STUB(Bematech_FI_MinutosLigada)
FAKE(Bematech_FI_NumeroSubstituicoesProprietario, (B a0), out(a0))
FAKE(Bematech_FI_NumeroIntervencoes, (B a0), out(a0))
FAKE(Bematech_FI_NumeroReducoes, (B a0), out(a0, 4))
STUB(Bematech_FI_NumeroCuponsCancelados)
FAKE(Bematech_FI_NumeroOperacoesNaoFiscais, (B a0), out(a0))
FAKE(Bematech_FI_DataHoraImpressora, (B a0, B a1), out(a0), out(a1))
FAKE(Bematech_FI_DataHoraReducao, (B a0, B a1), out(a0), out(a1))
FAKE(Bematech_FI_DataMovimento, (B a0), out(a0))
STUB(Bematech_FI_ContadoresTotalizadoresNaoFiscais)
FAKE(Bematech_FI_ContadorComprovantesCreditoMFD, (B a0), out(a0))
FAKE(Bematech_FI_ContadorRelatoriosGerenciaisMFD, (B a0), out(a0))
FAKE(Bematech_FI_ContadorCupomFiscalMFD, (B a0), out(a0))
FAKE(Bematech_FI_GrandeTotal, (B a0), out(a0))
STUB(Bematech_FI_GrandeTotalCriptografado)
STUB(Bematech_FI_Descontos)
STUB(Bematech_FI_Acrescimos)
STUB(Bematech_FI_Cancelamentos)
STUB(Bematech_FI_DadosUltimaReducao)
FAKE(Bematech_FI_DadosUltimaReducaoMFD, (B a0), out(a0, 1278))
STUB(Bematech_FI_InicioFimGTsMFD)
FAKE(Bematech_FI_InicioFimCOOsMFD, (B a0, B a1), out(a0), out(a1))
FAKE(Bematech_FI_SubTotal, (B a0), out(a0, 15))
FAKE(Bematech_FI_RetornoAliquotas, (B a0), out(a0, 80))
STUB(Bematech_FI_ValorPagoUltimoCupom)
STUB(Bematech_FI_ValorFormaPagamento)
STUB(Bematech_FI_ValorTotalizadorNaoFiscal)
FAKE(Bematech_FI_VendaBruta, (B a0), out(a0, 18))
FAKE(Bematech_FI_DownloadSB, (S a0), in(a0))
FAKE(Bematech_FI_VerificaFormasPagamentoMFD, (B a0), out(a0, 919))
FAKE(Bematech_FI_VerificaZPendente, (B a0), out(a0, 1))
FAKE(Bematech_FI_StatusEstendidoMFD, (P a0), out(a0))
STUB(Bematech_FI_UltimoItemVendido)
FAKE(Bematech_FI_FlagsFiscais, (P a0), out(a0))
STUB(Bematech_FI_SimboloMoeda)
FAKE(Bematech_FI_RetornoImpressora, (P a0, P a1, P a2), out(a0), out(a1), out(a2))
FAKE(Bematech_FI_RetornoImpressoraMFD, (P a0, P a1, P a2, P a3), out(a0), out(a1), out(a2), out(a3))
FAKE(Bematech_FI_HabilitaDesabilitaRetornoEstendidoMFD, (S a0), in(a0))
STUB(Bematech_FI_ModeloImpressora)
FAKE(Bematech_FI_ProgramaFormaPagamentoMFD, (S a0, S a1), in(a0), in(a1))
FAKE(Bematech_FI_EspelhoMFD,
     (S a0, S a1, S a2, S a3, S a4, S a5, S a6),
     in(a0),
     in(a1),
     in(a2),
     in(a3),
     in(a4),
     in(a5),
     in(a6))
FAKE(Bematech_FI_ArquivoMFD,
     (S a0, S a1, S a2, S a3, S a4, int a5, S a6, S a7, int a8),
     in(a0),
     in(a1),
     in(a2),
     in(a3),
     in(a4),
     in(a5),
     in(a6),
     in(a7),
     in(a8))
STUB(Bematech_FI_NomeiaRelatorioIdentificacaoPAFECF)
FAKE(Bematech_FI_IdentificacaoPAFECF,
     (S a0, S a1, S a2, S a3, S a4, S a5, S a6, S a7, S a8, S a9, S a10, S a11, S a12, S a13),
     in(a0),
     in(a1),
     in(a2),
     in(a3),
     in(a4),
     in(a5),
     in(a6),
     in(a7),
     in(a8),
     in(a9),
     in(a10),
     in(a11),
     in(a12),
     in(a13))
STUB(Bematech_FI_DownloadMF)
STUB(Bematech_FI_DownloadMFD)
STUB(Bematech_FI_FormatoDadosMFD)
FAKE(Bematech_FI_IniciaModoTEF, ())
FAKE(Bematech_FI_FinalizaModoTEF, ())
FAKE(Bematech_FI_UsaComprovanteNaoFiscalVinculadoTEF, (S a0), in(a0))
STUB(Bematech_FI_RelatorioGerencialTEF)
FAKE(Bematech_FI_EstornoNaoFiscalVinculadoPosteriorMFD,
     (S a0, S a1, S a2, S a3, S a4, S a5, S a6),
     in(a0),
     in(a1),
     in(a2),
     in(a3),
     in(a4),
     in(a5),
     in(a6))
