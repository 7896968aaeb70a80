; The job fmnoise's demonstration does, as a small DOS program for DOSBox to run beside it in
; bench/window and bench/latency: mode 13h, a wait for the vertical retrace every frame, a pixel
; moved, and six OPL2 register writes a frame through the AdLib ports. Any key but q retriggers a
; note on channel 0 (key off, key on), which is held for 20 frames and then released, so that
; the bench finds the press's sound at the sink's monitor as the first loud sample after it; q
; ends the program.
;   nasm -f bin -o RETRACE.COM retrace.asm
        org     100h

OPL_INDEX       equ     388h            ; AdLib: register number (reads give the status)
OPL_DATA        equ     389h
VGA_STATUS      equ     3DAh            ; input status 1: bit 3 is the vertical retrace
RETRACE         equ     08h
HOLD_FRAMES     equ     20

start:
        mov     ax, 0013h               ; mode 13h, 320x200 in 256 colours
        int     10h
        mov     ax, 0A000h
        mov     es, ax
        mov     si, voice               ; channel 0's operators, the note's pitch
.setup: lodsw
        cmp     al, 0FFh
        je      frame
        call    opl_write
        jmp     .setup

frame:
        mov     dx, VGA_STATUS          ; out of any retrace under way, then into the next
.out:   in      al, dx
        test    al, RETRACE
        jnz     .out
.in:    in      al, dx
        test    al, RETRACE
        jz      .in

        mov     di, [pixel]             ; one pixel moves along the picture's middle rows
        mov     byte [es:di], 0
        inc     di
        cmp     di, 320 * 120
        jb      .draw
        mov     di, 320 * 80
.draw:  mov     byte [es:di], 15
        mov     [pixel], di

        mov     cx, 6                   ; six writes a frame, as the demonstration's passes make:
.busy:  mov     al, 0A8h                ; channel 8's pitch, a channel that never sounds
        mov     ah, cl
        call    opl_write
        loop    .busy

        cmp     word [held], 0          ; a held note is released after HOLD_FRAMES
        je      .key
        dec     word [held]
        jnz     .key
        mov     ax, 11B0h               ; key off, block 4
        call    opl_write

.key:   mov     ah, 01h                 ; a key waiting?
        int     16h
        jz      frame
        mov     ah, 00h
        int     16h
        cmp     al, 'q'
        je      quit
        mov     ax, 11B0h               ; retrigger: key off, then key on
        call    opl_write
        mov     ax, 31B0h
        call    opl_write
        mov     word [held], HOLD_FRAMES
        jmp     frame

quit:   mov     ax, 11B0h
        call    opl_write
        mov     ax, 0003h
        int     10h
        mov     ax, 4C00h
        int     21h

; Writes AH to OPL2 register AL, with the waits the chip needs after the index (6 status
; reads) and after the data (35 reads).
opl_write:
        push    cx
        push    dx
        mov     dx, OPL_INDEX
        out     dx, al
        mov     cx, 6
.wi:    in      al, dx
        loop    .wi
        inc     dx
        mov     al, ah
        out     dx, al
        dec     dx
        mov     cx, 35
.wd:    in      al, dx
        loop    .wd
        pop     dx
        pop     cx
        ret

; Register, value pairs: an organ-like tone that sustains while the key is held and stops at
; once when released (release rate 15).
voice:  db      20h, 21h                ; modulator: sustain, multiple 1
        db      40h, 10h                ; modulator level
        db      60h, 0F2h               ; attack 15, decay 2
        db      80h, 0Fh                ; sustain 0 (loudest), release 15
        db      23h, 21h                ; carrier: sustain, multiple 1
        db      43h, 00h                ; carrier at full level
        db      63h, 0F2h
        db      83h, 0Fh
        db      0C0h, 01h               ; additive: both operators heard
        db      0A0h, 98h               ; pitch, low byte
        db      0B0h, 11h               ; block 4, key off
        db      0FFh, 0FFh

pixel:  dw      320 * 80
held:   dw      0
