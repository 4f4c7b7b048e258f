// The width of --lignes's numbers: for a source that is a regular file,
// that of the number of its last line, counted before the conversion as the
// reader will read the lines (line feeds, a last line without one, nothing
// after a byte 0x1A); for any other source, whose length cannot be known
// ahead, OptionsRendu::kLargeurMinimale.
//
// Called by the entry point before the threads start; no state.
#ifndef CLIENT_COMPTE_LIGNES_H_
#define CLIENT_COMPTE_LIGNES_H_

// The lines the reader will read from the regular file open as descripteur,
// read with pread(2) so that the descriptor's offset stays where it is;
// false when it cannot be read (the reader will say why).
bool CompterLignes(int descripteur, unsigned long long* lignes);

// The number of digits of lignes, at least 1.
unsigned ChiffresDe(unsigned long long lignes);

// The width for the source open as descripteur (-1 when the reader opens
// it itself, as it does a named pipe).
unsigned LargeurDesNumeros(int descripteur);

#endif  // CLIENT_COMPTE_LIGNES_H_
