// The library's strings in its seven languages, in each language's ANSI
// code page (Windows-1252; Shift-JIS for Japanese). The resource loader
// takes the set of the user's language.
#include "ntportsetup.h"

BEGIN_LANGUAGE_STRINGTABLE
// German
LANGUAGE_STRINGTABLE_ENTRY(0x0407, IDS_SHUTDOWN_QUESTION,
                           "Um das Setup abzuschlie\xDF" "en, m\xFCssen Sie den Computer herunterfahren, den Strom ausschalten und das Brantec-Touchpad an den passenden Anschluss anschlie\xDF" "en. Bitte entfernen Sie vorher die Setup-Diskette.\n\nM\xF6" "chten Sie den Computer jetzt herunterfahren?")
LANGUAGE_STRINGTABLE_ENTRY(0x0407, IDS_SHUTDOWN_CAPTION,
                           "Computer herunterfahren")
LANGUAGE_STRINGTABLE_ENTRY(0x0407, IDS_SHUTDOWN_MESSAGE,
                           "Klicken Sie auf das Hauptfenster und dr\xFC" "cken Sie die Escape-Taste, um das Herunterfahren abzubrechen.")
LANGUAGE_STRINGTABLE_ENTRY(0x0407, IDS_CANNOT_SHUTDOWN_CAPTION,
                           "Setup abgeschlossen")
LANGUAGE_STRINGTABLE_ENTRY(0x0407, IDS_CANNOT_SHUTDOWN_TEXT,
                           "Das Setup ist abgeschlossen. Sie m\xFCssen den Computer neu starten, damit die \xC4nderungen wirksam werden.")
// English
LANGUAGE_STRINGTABLE_ENTRY(0x0409, IDS_SHUTDOWN_QUESTION,
                           "In order for Setup to complete, you must shutdown the computer, turn off the power and connect the Velmor touchpad to the appropriate port. Please remove the setup disk before continuing.\n\nWould you like to shutdown the computer now?")
LANGUAGE_STRINGTABLE_ENTRY(0x0409, IDS_SHUTDOWN_CAPTION,
                           "Shutdown Computer")
LANGUAGE_STRINGTABLE_ENTRY(0x0409, IDS_SHUTDOWN_MESSAGE,
                           "Click on the main window and press the 'Escape' key to cancel shutdown.")
LANGUAGE_STRINGTABLE_ENTRY(0x0409, IDS_CANNOT_SHUTDOWN_CAPTION,
                           "Setup Complete")
LANGUAGE_STRINGTABLE_ENTRY(0x0409, IDS_CANNOT_SHUTDOWN_TEXT,
                           "Setup is now complete, you must restart the computer for changes to take effect.")
LANGUAGE_STRINGTABLE_ENTRY(0x0409, IDS_SHUTDOWN_QUESTION_EDITION,
                           "In order for Setup to complete, you must shutdown the computer, turn off the power and connect the Brantec touchpad to the appropriate port. Please remove the setup disk before continuing.\n\nWould you like to shutdown the computer now?")
// Spanish
LANGUAGE_STRINGTABLE_ENTRY(0x040A, IDS_SHUTDOWN_QUESTION,
                           "Para completar la instalaci\xF3n, debe apagar el equipo, desconectar la alimentaci\xF3n y conectar el touchpad de Brantec al puerto adecuado. Retire el disco de instalaci\xF3n antes de continuar.\n\n\xBF" "Desea apagar el equipo ahora?")
LANGUAGE_STRINGTABLE_ENTRY(0x040A, IDS_SHUTDOWN_CAPTION,
                           "Apagar el equipo")
LANGUAGE_STRINGTABLE_ENTRY(0x040A, IDS_SHUTDOWN_MESSAGE,
                           "Haga clic en la ventana principal y pulse la tecla 'Esc' para cancelar el apagado.")
LANGUAGE_STRINGTABLE_ENTRY(0x040A, IDS_CANNOT_SHUTDOWN_CAPTION,
                           "Instalaci\xF3n completada")
LANGUAGE_STRINGTABLE_ENTRY(0x040A, IDS_CANNOT_SHUTDOWN_TEXT,
                           "La instalaci\xF3n ha terminado. Debe reiniciar el equipo para que los cambios surtan efecto.")
// French
LANGUAGE_STRINGTABLE_ENTRY(0x040C, IDS_SHUTDOWN_QUESTION,
                           "Pour terminer l'installation, vous devez arr\xEAter l'ordinateur, couper l'alimentation et brancher le pav\xE9 tactile Brantec sur le port appropri\xE9. Retirez la disquette d'installation avant de continuer.\n\nVoulez-vous arr\xEAter l'ordinateur maintenant ?")
LANGUAGE_STRINGTABLE_ENTRY(0x040C, IDS_SHUTDOWN_CAPTION,
                           "Arr\xEAter l'ordinateur")
LANGUAGE_STRINGTABLE_ENTRY(0x040C, IDS_SHUTDOWN_MESSAGE,
                           "Cliquez sur la fen\xEAtre principale et appuyez sur la touche '\xC9" "chap' pour annuler l'arr\xEAt.")
LANGUAGE_STRINGTABLE_ENTRY(0x040C, IDS_CANNOT_SHUTDOWN_CAPTION,
                           "Installation termin\xE9" "e")
LANGUAGE_STRINGTABLE_ENTRY(0x040C, IDS_CANNOT_SHUTDOWN_TEXT,
                           "L'installation est termin\xE9" "e. Vous devez red\xE9marrer l'ordinateur pour que les modifications prennent effet.")
// Italian
LANGUAGE_STRINGTABLE_ENTRY(0x0410, IDS_SHUTDOWN_QUESTION,
                           "Per completare l'installazione \xE8 necessario arrestare il computer, spegnerlo e collegare il touchpad Brantec alla porta appropriata. Rimuovere il disco di installazione prima di continuare.\n\nArrestare il computer adesso?")
LANGUAGE_STRINGTABLE_ENTRY(0x0410, IDS_SHUTDOWN_CAPTION,
                           "Arresta il computer")
LANGUAGE_STRINGTABLE_ENTRY(0x0410, IDS_SHUTDOWN_MESSAGE,
                           "Fare clic sulla finestra principale e premere il tasto 'Esc' per annullare l'arresto.")
LANGUAGE_STRINGTABLE_ENTRY(0x0410, IDS_CANNOT_SHUTDOWN_CAPTION,
                           "Installazione completata")
LANGUAGE_STRINGTABLE_ENTRY(0x0410, IDS_CANNOT_SHUTDOWN_TEXT,
                           "L'installazione \xE8 completata. Riavviare il computer per rendere effettive le modifiche.")
// Japanese (Shift-JIS)
LANGUAGE_STRINGTABLE_ENTRY(0x0411, IDS_SHUTDOWN_QUESTION,
                           "\x83Z\x83" "b\x83g\x83" "A\x83" "b\x83v\x82\xF0\x8A\xAE\x97\xB9\x82\xB7\x82\xE9\x82\xC9\x82\xCD\x81" "A\x83R\x83\x93\x83s\x83\x85\x81[\x83^\x82\xF0\x83V\x83\x83\x83" "b\x83g\x83_\x83" "E\x83\x93\x82\xB5\x82\xC4\x93" "d\x8C\xB9\x82\xF0\x90\xD8\x82\xE8\x81" "ABrantec \x83^\x83" "b\x83`\x83p\x83" "b\x83h\x82\xF0\x93K\x90\xD8\x82\xC8\x83|\x81[\x83g\x82\xC9\x90\xDA\x91\xB1\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B\x91\xB1\x8Ds\x82\xB7\x82\xE9\x91O\x82\xC9\x83Z\x83" "b\x83g\x83" "A\x83" "b\x83v \x83" "f\x83" "B\x83X\x83N\x82\xF0\x8E\xE6\x82\xE8\x8Fo\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B\n\n\x8D\xA1\x82\xB7\x82\xAE\x83R\x83\x93\x83s\x83\x85\x81[\x83^\x82\xF0\x83V\x83\x83\x83" "b\x83g\x83_\x83" "E\x83\x93\x82\xB5\x82\xDC\x82\xB7\x82\xA9?")
LANGUAGE_STRINGTABLE_ENTRY(0x0411, IDS_SHUTDOWN_CAPTION,
                           "\x83R\x83\x93\x83s\x83\x85\x81[\x83^\x82\xCC\x83V\x83\x83\x83" "b\x83g\x83_\x83" "E\x83\x93")
LANGUAGE_STRINGTABLE_ENTRY(0x0411, IDS_SHUTDOWN_MESSAGE,
                           "\x83V\x83\x83\x83" "b\x83g\x83_\x83" "E\x83\x93\x82\xF0\x8E\xE6\x82\xE8\x8F\xC1\x82\xB7\x82\xC9\x82\xCD\x81" "A\x83\x81\x83" "C\x83\x93 \x83" "E\x83" "B\x83\x93\x83h\x83" "E\x82\xF0\x83N\x83\x8A\x83" "b\x83N\x82\xB5\x82\xC4 Esc \x83L\x81[\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B")
LANGUAGE_STRINGTABLE_ENTRY(0x0411, IDS_CANNOT_SHUTDOWN_CAPTION,
                           "\x83Z\x83" "b\x83g\x83" "A\x83" "b\x83v\x82\xCC\x8A\xAE\x97\xB9")
LANGUAGE_STRINGTABLE_ENTRY(0x0411, IDS_CANNOT_SHUTDOWN_TEXT,
                           "\x83Z\x83" "b\x83g\x83" "A\x83" "b\x83v\x82\xAA\x8A\xAE\x97\xB9\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B\x95\xCF\x8DX\x82\xF0\x97L\x8C\xF8\x82\xC9\x82\xB7\x82\xE9\x82\xC9\x82\xCD\x83R\x83\x93\x83s\x83\x85\x81[\x83^\x82\xF0\x8D\xC4\x8BN\x93\xAE\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B")
// Dutch
LANGUAGE_STRINGTABLE_ENTRY(0x0413, IDS_SHUTDOWN_QUESTION,
                           "Om de installatie te voltooien moet u de computer afsluiten, de stroom uitschakelen en de Brantec-touchpad op de juiste poort aansluiten. Verwijder de installatiediskette voordat u verdergaat.\n\nWilt u de computer nu afsluiten?")
LANGUAGE_STRINGTABLE_ENTRY(0x0413, IDS_SHUTDOWN_CAPTION,
                           "Computer afsluiten")
LANGUAGE_STRINGTABLE_ENTRY(0x0413, IDS_SHUTDOWN_MESSAGE,
                           "Klik op het hoofdvenster en druk op de Esc-toets om het afsluiten te annuleren.")
LANGUAGE_STRINGTABLE_ENTRY(0x0413, IDS_CANNOT_SHUTDOWN_CAPTION,
                           "Installatie voltooid")
LANGUAGE_STRINGTABLE_ENTRY(0x0413, IDS_CANNOT_SHUTDOWN_TEXT,
                           "De installatie is voltooid. U moet de computer opnieuw opstarten om de wijzigingen door te voeren.")
END_LANGUAGE_STRINGTABLE
