; Sieve of Eratosthenes over 8192 numbers: counts the primes below 8192
; (1028) into COUNT and stops at a JMP * trap.
FLAGS_HI = $20          ; flags at $2000-$3FFF, one byte per number
END_HI   = $40
PTR_I    = $10          ; address of the flag of i
PTR_J    = $12          ; address of the flag of a multiple of i
COUNT    = $14          ; 16-bit count of primes
STEP     = $16          ; i, 16-bit

        .org $0200
start:  lda #0
        sta PTR_J
        tay
        ldx #FLAGS_HI
clear_page:
        stx PTR_J+1
clear:  sta (PTR_J),y
        iny
        bne clear
        inx
        cpx #END_HI
        bne clear_page
        sta COUNT
        sta COUNT+1
        lda #2
        sta PTR_I
        lda #FLAGS_HI
        sta PTR_I+1
next_i: lda (PTR_I),y
        bne not_prime
        inc COUNT
        bne counted
        inc COUNT+1
counted:
        lda PTR_I
        sta STEP
        lda PTR_I+1
        sec
        sbc #FLAGS_HI
        sta STEP+1
        clc
        lda PTR_I
        adc STEP
        sta PTR_J
        lda PTR_I+1
        adc STEP+1
        sta PTR_J+1
mark:   lda PTR_J+1
        cmp #END_HI
        bcs not_prime
        lda #1
        sta (PTR_J),y
        clc
        lda PTR_J
        adc STEP
        sta PTR_J
        lda PTR_J+1
        adc STEP+1
        sta PTR_J+1
        jmp mark
not_prime:
        inc PTR_I
        bne check_end
        inc PTR_I+1
check_end:
        lda PTR_I+1
        cmp #END_HI
        bne next_i
done:   jmp done
