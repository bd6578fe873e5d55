; A test program of our own that saves a sector the way OS-65D's disk
; driver does, through the disk controller's PIA and ACIA, and reads it back.
; Loaded at $0300 and started there. On track 5 it looks for its sector
; (mark $76, sector 1, one page): found, it shows FOUND; else it writes the
; sector (gate open, erase on, $76 $01 $01, 256 bytes i EOR $5A, $47 $53,
; gate shut) a few ms after the index and reads it back: WROTE when the
; bytes came back, NOT WRITTEN when they did not. A write-protected disk
; (port A bit 5 low) also shows PROTECTED, and the program writes anyway.
PORT_A   = $C000
PORT_B   = $C002
ACIA     = $C010
ACIA_DATA = $C011
BUFFER   = $0600
SCREEN   = $D085+$40     ; the C1P window's third row
TRACK    = 5

.segment "CODE"
start:
        ldx #0
        jsr show                ; clears the result row
        jsr seek_zero
        ldx #TRACK
in:     jsr step_in
        dex
        bne in
        lda PORT_B
        and #$7F                ; load the head
        sta PORT_B
        ldx #20
        jsr delay               ; let it settle
        jsr read_sector
        bcc write
        ldx #msg_found-messages
        jmp finish
write:  lda #$20
        bit PORT_A
        bne writable
        ldx #msg_protected-messages
        jsr show_second
writable:
        jsr write_sector
        jsr read_sector
        ldx #msg_wrote-messages
        bcs finish
        ldx #msg_not-messages
finish: jsr show
halt:   jmp halt

; Steps out until the drive says track 0.
seek_zero:
        lda #$02
        bit PORT_A
        beq @done
        lda PORT_B
        ora #$04                ; toward track 0
        jsr step
        jmp seek_zero
@done:  rts

step_in:
        lda PORT_B
        and #$FB                ; toward the higher tracks
step:   sta PORT_B
        and #$F7                ; the step line falls: the head moves
        sta PORT_B
        ora #$08
        sta PORT_B
        txa
        pha
        ldx #8
        jsr delay
        pla
        tax
        rts

; About X * 1.3 ms at 983040 Hz.
delay:  ldy #0
@inner: dey
        bne @inner
        dex
        bne delay
        rts

; Waits for the index hole to come and go.
wait_index:
@in:    lda PORT_A
        bmi @in
@out:   lda PORT_A
        bpl @out
        rts

reset_acia:
        lda #$03
        sta ACIA
        lda #$58
        sta ACIA
        rts

; One revolution from the index: carry set when the sector was there, its
; page in BUFFER.
read_sector:
        jsr wait_index
        jsr reset_acia
@hunt:  jsr read_byte
        bcc @none
@mark:  cmp #$76
        bne @hunt
        jsr read_byte
        bcc @none
        cmp #$01
        bne @mark
        jsr read_byte
        bcc @none
        cmp #$01
        bne @mark
        ldy #0
@page:  jsr read_byte
        bcc @none
        sta BUFFER,y
        iny
        bne @page
        ldy #0
@check: tya
        eor #$5A
        cmp BUFFER,y
        bne @none
        iny
        bne @check
        sec
        rts
@none:  clc
        rts

; A byte in A with carry set, or carry clear once the index comes round.
read_byte:
        lda PORT_A
        bpl @index
        lda ACIA
        lsr a
        bcc read_byte
        lda ACIA_DATA
        sec
        rts
@index: clc
        rts

; The sector a few ms after the index, as OS-65D writes one.
write_sector:
        jsr wait_index
        ldx #4
        jsr delay
        lda PORT_B
        and #$FE                ; the write gate opens
        sta PORT_B
        ldx #$25
@gap:   dex
        bne @gap
        and #$FD                ; erase on
        sta PORT_B
        jsr reset_acia
        ldx #$76
        jsr write_byte
        ldx #$01
        jsr write_byte
        ldx #$01
        jsr write_byte
        ldy #0
@page:  tya
        eor #$5A
        tax
        jsr write_byte
        iny
        bne @page
        ldx #$47
        jsr write_byte
        ldx #$53
        jsr write_byte
        ldx #1
        jsr delay               ; the last frame leaves the shift register
        lda PORT_B
        ora #$01                ; the gate shuts
        sta PORT_B
        ldx #$69
@tail:  dex
        bne @tail
        ora #$02                ; erase off
        sta PORT_B
        rts

; As OS-65D's: wait for the transmit data register to empty, then send X.
write_byte:
        lda ACIA
        lsr a
        lsr a
        bcc write_byte
        stx ACIA_DATA
        rts

; The message at offset X on the result row, blanks after it.
show:   ldy #0
@copy:  lda messages,x
        beq @blank
        sta SCREEN,y
        inx
        iny
        bne @copy
@blank: lda #$20
@fill:  cpy #16
        beq @done
        sta SCREEN,y
        iny
        bne @fill
@done:  rts

show_second:
        ldy #0
@copy:  lda messages,x
        beq @done
        sta SCREEN+$40,y
        inx
        iny
        bne @copy
@done:  rts

messages:
msg_blank:     .byte 0
msg_found:     .byte "FOUND", 0
msg_wrote:     .byte "WROTE", 0
msg_not:       .byte "NOT WRITTEN", 0
msg_protected: .byte "PROTECTED", 0
