cpu 8086
; The DOS viewer: the code zone of every document image, assembled with `nasm -f bin`.
;
; DOS starts the image like a .COM program: one 64 KB segment, CS = DS = ES = SS, IP = 0100h,
; SP = FFFEh. The entry stub at 0100h calls main below, and main's RET lands on the stub's INT 20h.
; The same memory map drives the C++ viewer; every address here comes from layout.inc, which the
; build generates from src/image/layout.h and src/image/fixed_data.h.
;
;   0000h  program segment prefix (DOS's)
;   0100h  entry stub: CALL main, INT 20h                      ENTRY_CALL
;   0105h  banner, ended by the 1Ah at 023Ch
;   023Dh  this code                                           CODE_ZONE
;   053Ah    commandTable: 13 handlers in KeyTable order        COMMAND_TABLE
;   07A9h  writePrompt, "$" string                             WRITE_PROMPT
;   081Fh  fileNameBuffer, DOS line input record               FILE_NAME_BUFFER
;   0862h  currentAttribute                                    CURRENT_ATTRIBUTE
;   0863h  StatusTemplate, Row and Col fields inside           STATUS_TEMPLATE
;   08C8h  KeyTable, 12 scan codes                             KEY_TABLE
;   08D5h  TitleRow, 80 bytes                                  TITLE_ROW
;   0925h  searchBuffer, DOS line input record                 SEARCH_BUFFER
;   0967h  searchPrompt, ended by a NUL                        SEARCH_PROMPT
;   09B8h  DocumentHeader: topLine, columnOffset, drawRow,     DOCUMENT_HEADER
;          textLength, lineCount, lineTableAddress
;   09C4h  the text (CR LF lines, then 1Ah), then the LineTable  TEXT
;     ...  free
;   FFFEh  stack top; this code's own use of the stack stays within 16 bytes
;
; The only services called:
;   INT 10h  02h set cursor, 06h scroll window up, 07h scroll window down,
;            09h write character and attribute, 0Eh teletype output
;   INT 16h  00h read key
;   INT 21h  09h print "$" string, 0Ah buffered line input, 3Ch create, 3Dh open,
;            40h write (CX = 0 cuts a file off at the current position), 3Eh close, 41h delete,
;            43h get attributes (only whether the name is there)
;   INT 20h  program end, reached through the entry stub
;
; Conventions: the four segment registers stay equal, nothing is allocated, no interrupt
; handler is installed, and the direction flag stays clear. A BIOS or DOS call is taken to keep
; BX, CX, DX, SI, DI and BP; AX is taken as lost unless the call returns something in it. The
; search keeps its test routine in BP, which no BIOS call sees.

%include "layout.inc"

; From layout.inc, as the C++ viewer defines them: the BIOS and DOS interrupt and function numbers
; (VIDEO, SET_CURSOR, ... DOS, READ_LINE, GET_ATTRIBUTES), the open mode READ_WRITE, the DOS error
; numbers the write command has words for (ERROR_...), SHORTEST_ENTRY, the status row's digit
; counts, MARKER_BYTES, and the ResumePoint numbers in command loop order (COLOUR_AND_REDRAW,
; FULL_REDRAW, STATUS_ONLY, KEY_ONLY, QUIT).

; The text window for the BIOS scrolls: CX = top left, DX = bottom right.
WINDOW_TOP_LEFT         equ WINDOW_FIRST_ROW << 8
WINDOW_BOTTOM_RIGHT     equ (WINDOW_LAST_ROW << 8) | (SCREEN_COLUMNS - 1)

; The highest topLine paging reaches is lineCount minus this: the page whose row 23 holds the
; last text line.
LAST_PAGE_DISTANCE      equ WINDOW_ROWS + 1

SEARCH_COUNT            equ SEARCH_BUFFER + LINE_INPUT_COUNT
SEARCH_TEXT             equ SEARCH_BUFFER + LINE_INPUT_TEXT
NAME_COUNT              equ FILE_NAME_BUFFER + LINE_INPUT_COUNT
NAME_TEXT               equ FILE_NAME_BUFFER + LINE_INPUT_TEXT

        org     CODE_ZONE

;------------------------------------------------------------------------------------------------
; main: start-up, then the one command loop.
; Entry:   called by the entry stub at 0100h
; Output:  returns to the stub, whose INT 20h ends the program, when a handler says Quit
; Affects: everything but the segment registers
main:
        cld                             ; every string instruction here walks upwards
        mov     word [TOP_LINE], 0      ; columnOffset, drawRow and the colour start as stored
.colourAndRedraw:
        call    applyStartingColour
.fullRedraw:
        call    drawFrame
        call    drawPage
.statusOnly:
        call    drawStatus
.keyOnly:
        call    readCommandKey          ; BX = position, AL = bookmark digit
        shl     bx, 1
        call    [commandTable + bx]     ; AL = where to resume
        mov     bl, al
        xor     bh, bh
        shl     bx, 1
        jmp     [.resumeSteps + bx]
.quit:
        ret

; Indexed by ResumePoint: each enters the loop at its own step and falls through the rest.
.resumeSteps:
        dw      .colourAndRedraw, .fullRedraw, .statusOnly, .keyOnly, .quit

;------------------------------------------------------------------------------------------------
; readCommandKey: waits for a key that selects a command; any other key is consumed unseen.
; Only the scan code counts, so T, F and C work with Shift, Ctrl or Alt too.
; Entry:   nothing
; Output:  BX = CommandTable position 0 to 12; AL = bookmark digit "1".."9", "0" for position 12
; Affects: AX, BX, CX, DI, flags
readCommandKey:
        mov     ah, READ_KEY
        int     KEYBOARD                ; AH = scan code, AL = character code (not used)
        mov     al, ah
        mov     di, KEY_TABLE           ; the image's own KeyTable, from its first entry
        mov     cx, KEY_TABLE_BYTES
        repne   scasb
        jne     .functionKey
        mov     bx, di                  ; DI is one past the entry that matched
        sub     bx, KEY_TABLE + 1
        ret
.functionKey:
        cmp     al, FIRST_BOOKMARK_SCAN
        jb      readCommandKey
        cmp     al, LAST_BOOKMARK_SCAN
        ja      readCommandKey
        mov     bx, BOOKMARK_COMMAND
        sub     al, FIRST_BOOKMARK_SCAN - '1'   ; F1 gives "1" up to F9 "9"
        cmp     al, '9'
        jbe     .done
        mov     al, '0'                 ; F10 wraps round to "0"
.done:
        ret

;------------------------------------------------------------------------------------------------
; quit: the Esc handler.
; Entry:   nothing
; Output:  AL = QUIT
; Affects: AL
quit:
        mov     al, QUIT
        ret

; The routines are split round the table only by size: 765 bytes fit in front of it, 597 after.
%include "display.inc"
%include "movement.inc"
%include "line_tests.inc"

; The CommandTable sits at its fixed address; when the code above outgrows its room the TIMES
; count goes negative and the build stops.
        times   (COMMAND_TABLE - CODE_ZONE) - ($ - $$) db 0
commandTable:
        dw      scrollLeft              ; Left
        dw      scrollRight             ; Right
        dw      firstPage               ; Home
        dw      lastPage                ; End
        dw      quit                    ; Esc
        dw      pageUp                  ; PgUp
        dw      pageDown                ; PgDn
        dw      lineDown                ; Down
        dw      lineUp                  ; Up
        dw      writeDocument           ; T
        dw      find                    ; F
        dw      continueFind            ; C
        dw      jumpToBookmark          ; F1 to F10
; Exactly one entry per command: the count below is negative unless the difference is zero.
        times   -((($ - commandTable) - 2 * COMMAND_COUNT) * (($ - commandTable) - 2 * COMMAND_COUNT)) db 0

%include "search.inc"
%include "marker_test.inc"
%include "write.inc"

; The rest of the zone is padding; the fixed data that follows it must not move.
        times   CODE_ZONE_BYTES - ($ - $$) db 0
