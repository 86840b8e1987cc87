" KarVex equation sources: KARVEXQN.DAT in any case, and *.kvx.
autocmd BufRead,BufNewFile [Kk][Aa][Rr][Vv][Ee][Xx][Qq][Nn].[Dd][Aa][Tt],*.kvx setfiletype karvex
