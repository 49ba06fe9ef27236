// Puts a failure the program reported into words a user can act on: one
// Italian sentence of what happened and what to do, above the program's own
// text, which stays as the detail; and which of the page's offers can help
// ("Riprova", "Scarica comunque"). A failed protect request names its step
// ("protect", "save", "mail", "password_mail") and sometimes a `reason` the
// page words on its own; a reply without them (from an older program) is
// placed by the steps that were asked for.

// The mail server's replies and the TLS layer's texts, most specific first:
// an enhanced status code decides before the basic code it refines.
const GUIDANCE = [
  [/\b5\.7\.8\b|\b535\b|login denied|authentication failed/i, "Il server SMTP ha rifiutato l'accesso: controlla utente e password nelle impostazioni e-mail."],
  [/\b5\.3\.4\b|\b552\b|too large|exceeds .*limit/i, "Il messaggio è troppo grande per il server di posta: invia il file in un altro modo oppure riducine le dimensioni."],
  [/\b5\.1\.1\b|user unknown|unknown user|no such user/i, "Il server di posta non conosce uno dei destinatari: controlla come sono scritti gli indirizzi."],
  [/\b421\b/, "Il server di posta non è disponibile in questo momento: riprova tra qualche minuto."],
  [/\b554\b/, "Il server di posta ha rifiutato il messaggio per le sue regole (per esempio lo ha preso per posta indesiderata): riprova più tardi o chiedi al gestore della posta."],
  [/certificate has expired|certificate expired/i, "Il certificato del server SMTP è scaduto: il gestore del server deve rinnovarlo; fino ad allora l'invio non è sicuro e non avviene."],
  [/subject name|does not match target host|hostname mismatch|host name mismatch|no alternative certificate/i, "Il certificato del server SMTP non vale per il nome indicato: scrivi in «Server SMTP» il nome esatto del server, quello del suo certificato."],
  [/local issuer|self[- ]signed|unknown ca|unable to get issuer|certificate verify failed|certificate problem/i, "Il certificato del server SMTP non è firmato da un'autorità riconosciuta da questo computer: controlla il nome del server; se è quello giusto, il gestore del server deve usare un certificato valido."],
  [/resolve host|resolve host name/i, "Il nome del server SMTP non esiste: controlla come è scritto nelle impostazioni e-mail."],
  [/timed? ?out|timeout/i, "Il server SMTP non ha risposto in tempo: controlla la porta (587 per STARTTLS, 465 per TLS) e la connessione a Internet."],
  [/connect to server|failed to connect|connection refused|connessione al server SMTP si è interrotta/i, "Il server SMTP non risponde: controlla il nome del server e la porta nelle impostazioni e-mail."],
  [/authentication|\bAUTH\b/i, "Il server SMTP ha rifiutato l'accesso: controlla utente e password nelle impostazioni e-mail."],
  [/RCPT|recipient|\b55[0-3]\b/i, "Il server SMTP ha rifiutato un destinatario: controlla gli indirizzi."],
  [/SSL|TLS/i, "La connessione cifrata con il server SMTP non è riuscita: controlla il nome del server e la porta."],
];

const FOLDER_NOT_WRITABLE = /permission denied|read-only|accesso negato|access is denied|sola lettura/i;

// The sentence for a failure of the SMTP account, or null for a text that
// needs none.
export function mailGuidance(message) {
  const match = GUIDANCE.find(([pattern]) => pattern.test(message));
  return match ? match[1] : null;
}

// A reply without `step`: the step is told by what was asked for and by
// the way the steps report (the file system names the folder's path).
function inferredStep(message, options) {
  if (/^upload\b/.test(message) || (!options.saveLocal && !options.sendEmail)) {
    return "protect";
  }
  if (options.saveLocal && (!options.sendEmail || message.includes(options.destFolder))) {
    return "save";
  }
  return "mail";
}

function saveSentence(message) {
  if (FOLDER_NOT_WRITABLE.test(message)) {
    return "Non è possibile scrivere nella cartella di destinazione: scegline un'altra o controlla i permessi.";
  }
  return "Controlla la cartella di destinazione e riprova.";
}

function protectFailure(reason) {
  switch (reason) {
    case "encrypted_upload":
      return { headline: "Il PDF è già protetto da una password di apertura: aprilo con la sua password, salvane una copia senza protezione e proteggi quella.", retry: false };
    case "memory":
      return { headline: "Il computer non ha memoria sufficiente per questo file: chiudi altri programmi, poi premi «Riprova».", retry: true };
    case "busy":
      return { headline: "Il programma sta già elaborando altri file grandi: attendi che finiscano, poi premi «Riprova».", retry: true };
    default:
      return { headline: "Il file PDF è danneggiato o non leggibile.", retry: false };
  }
}

// For a failed protect request: { step, headline, detail, retry,
// downloadAnyway, showPassword }. `step` is null when the program refused
// the request before doing anything (its message then stands alone) or
// could not be asked at all. `retry`: whether "Riprova" can help;
// `downloadAnyway`: the file was protected, only what came after failed;
// `showPassword`: the PDF went out by e-mail but its password did not.
export function explainProtectFailure(result, options) {
  if (!result.fromProgram || result.httpStatus !== 500) {
    return { step: null, headline: result.message, detail: "", retry: true, downloadAnyway: false, showPassword: false };
  }
  const step = result.step || inferredStep(result.message, options);
  const detail = result.message || "(nessun dettaglio)";
  const base = { step, detail, retry: true, downloadAnyway: true, showPassword: false };
  if (step === "protect") {
    return { ...base, ...protectFailure(result.reason), downloadAnyway: false };
  }
  if (step === "save") {
    return { ...base, headline: `Salvataggio nella cartella non riuscito. ${saveSentence(result.message)}` };
  }
  const saved = options.saveLocal ? " Il file protetto è già salvato nella cartella." : "";
  if (step === "password_mail") {
    return {
      ...base,
      headline: `Il PDF è stato inviato per e-mail, ma l'e-mail con la password no.${saved} Comunica la password al destinatario in un altro modo; «Riprova» invierebbe di nuovo anche l'e-mail con il PDF.`,
      showPassword: true,
    };
  }
  const tooLarge = result.reason === "message_too_large";
  const guidance = tooLarge
    ? "Il messaggio è troppo grande per il server di posta: invia il file in un altro modo oppure riducine le dimensioni."
    : mailGuidance(result.message) || "Controlla il destinatario e le impostazioni e-mail.";
  return { ...base, headline: `Invio per e-mail non riuscito.${saved} ${guidance}`, retry: !tooLarge };
}
