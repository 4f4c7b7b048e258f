// The reader, first stage of the pipeline: appends the source file to the
// source buffer line by line, each line with its line feed, then sets the
// record's finished flag.
#ifndef CLIENT_FIL_LECTURE_H_
#define CLIENT_FIL_LECTURE_H_

#include <istream>

#include "client/ParametresFil.h"
#include "plateforme/types.h"

// Thread routine. parametre is the reader's ParametresFil. Reads the file
// the record holds open, or else opens chemin, in text mode, through
// OuvrirCanalSource (so that abandonne ends even a wait for a pipe's
// bytes), and feeds it with LireSource; then sets fin_texte when a 0x1A
// ended the text before the file did. Always returns 0; the reason of a
// failure (open, read, memory) is left in echec, none once abandonne is
// set (the reading was stopped, not failed). termine is set on every way
// out, after the last append.
DWORD WINAPI FilLecture(LPVOID parametre);

// Appends each line of flux, with a line feed, to fil.tampon, yielding after
// each; before an append, waits while fil.tampon holds more than fil.limite
// (AttendrePlace). Stops at the end of the input, at the first read failure,
// or once the buffer's drainer has stopped (fil.abandonne); sets neither
// termine nor echec. Throws std::bad_alloc
// when memory runs out.
void LireSource(std::istream& flux, ParametresFil& fil);

#endif  // CLIENT_FIL_LECTURE_H_
