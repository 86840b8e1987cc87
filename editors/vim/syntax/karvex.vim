" Vim syntax file for KarVex equation sources: 80-column cards.
"   column 1 "*": a comment card
"   column 6 "D": a header card (class, number, name from column 8, keywords)
"   column 6 "E" or "F": an expression or continuation card (text in columns 8-79)
" Text the compiler never reads (past column 80 of a header card, past column
" 79 of an expression or continuation card) is shown as ignored.
if exists("b:current_syntax")
  finish
endif

syn match karvexComment "^\*.*$"

syn match karvexHeader "^[^*].\{4}D.*$" contains=karvexClass,karvexNumber,karvexCardKind,karvexName,karvexKeyword,karvexValue,karvexPast80
syn match karvexExpression "^[^*].\{4}[EF].*$" contains=karvexClass,karvexNumber,karvexCardKind,karvexKnown,karvexFunction,karvexFluid,karvexUnknown,karvexConstant,karvexOperator,karvexPast79

syn match karvexClass "\%1c." contained
syn match karvexNumber "\%2c.\{1,4}" contained
syn match karvexCardKind "\%6c." contained
syn match karvexName "\%>7c\%<32c[^ ].\{-}\ze\( *\(METRIC\|I-P\|MIN=\|MAX=\)\| *\%32c\| *$\)" contained
syn match karvexKeyword "\%<81c\(METRIC\|I-P\|MIN=\|MAX=\)" contained
syn match karvexValue "\(MIN=\|MAX=\)\@<=[^ ]\{1,8}" contained
syn match karvexPast80 "\%>80c.*" contained

syn match karvexUnknown "\%>7c\%<80c\<[A-Z]\%(\%<80c[A-Z0-9]\)*" contained
syn keyword karvexKnown AREA AREAH AREAL AREAW CAP CAPACITY CAPFLOW CAPREF DENS DENSITY DIA DIA1 DIA2 DIAMETER DTMP DTMP2 DUTY FLOW2 FLOWRATE HEAD HEIGHT HGT HGT1 HGT2 JPRES LENGTH LTH MWGT NITEMS POWER PRES PRES2 PRESSURE PWRDRVR RAT SPGR TMP TMP2 VISCOS VOL VOLUME WIDTH WTH contained
syn match karvexFunction "\%>7c\%<80c\<\(SQRT\|ALOG10\|ALOG\|EXP\)\>\ze *(" contained
syn match karvexFluid "\%>7c\%<80c\<\(LIQ\|GAS\|STM\|RLF\|SLR\)\ze *:" contained
syn match karvexConstant "\%>7c\%<80c[0-9.]\%(\%<80c[0-9.]\)*" contained
syn match karvexOperator "\%>7c\%<80c[-+*/():]" contained
syn match karvexPast79 "\%>79c.*" contained

hi def link karvexComment Comment
hi def link karvexClass Constant
hi def link karvexNumber Number
hi def link karvexCardKind Type
hi def link karvexName String
hi def link karvexKeyword Keyword
hi def link karvexValue Number
hi def link karvexKnown Identifier
hi def link karvexUnknown WarningMsg
hi def link karvexFunction Function
hi def link karvexFluid PreProc
hi def link karvexConstant Number
hi def link karvexOperator Operator
hi def link karvexPast80 Ignore
hi def link karvexPast79 Ignore

let b:current_syntax = "karvex"
