cpu 8086
; The DOS viewer: the code zone of every document image, 023Dh to 07A8h.
; For now the main routine only returns, so the entry stub's INT 20h ends the program at once.

%include "layout.inc"

        org CODE_ZONE

main:
        ret

        times (COMMAND_TABLE - CODE_ZONE) - ($ - $$) db 0
commandTable:
        times COMMAND_COUNT dw main

        times CODE_ZONE_BYTES - ($ - $$) db 0
